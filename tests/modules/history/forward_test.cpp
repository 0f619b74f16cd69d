// Store-and-forward: appends while the store does not answer (a server stopped, an SQLite
// folder missing, a table locked past the bound) go to the spool and arrive once, oldest
// first, when it answers again; a full spool under each policy; the status on the way.
#include "forwardfixture.h"

#include "support/signallog.h"

#include <history/mhistory.h>
#include <sql/msqldataagent.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

constexpr qint64 start = 1700000000000;

// How often each signal of a history came, and what the counted ones brought.
struct Signals
{
    explicit Signals(MHistory &history)
    {
        QObject::connect(&history, &MHistory::storeLost, [this](const QString &error) {
            ++lost;
            errors.append(error);
        });
        QObject::connect(&history, &MHistory::storeReached, [this] { ++reached; });
        QObject::connect(&history, &MHistory::flushed,
                         [this](qint64 points) { flushed += points; });
        QObject::connect(&history, &MHistory::spoolFull,
                         [this](qint64 points) { full.append(points); });
    }

    int lost = 0;
    int reached = 0;
    qint64 flushed = 0;
    QStringList errors;
    QVector<qint64> full;
};

class ForwardBackends : public testing::TestWithParam<Backend>
{
};

} // namespace

// The server stops between appends and starts again: what came in between waits in the
// spool, with its counts and its oldest time in the status, and arrives once; the appends
// after it go to the store again. No message shows the password.
TEST(HistoryForward, OutageSpoolsAndForwardsOnce)
{
    const SpareCluster cluster(2);
    ASSERT_TRUE(cluster.error().isEmpty()) << qPrintable(cluster.error());
    const PgCluster &spare = cluster.cluster();
    ForwardStore store(spare);
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    MHistory history;
    setUpForTest(history, store);
    Signals seen(history);
    ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    EXPECT_TRUE(history.status().isStoreReachable());
    const QVector<MHistorySample> all = secondSamples(start, 60);
    ASSERT_TRUE(history.append(QStringLiteral("level"), all.mid(0, 10)));
    EXPECT_EQ(history.status().queuedPoints(), 0);

    ASSERT_TRUE(spare.control(QStringLiteral("stop")));
    for (int batch = 1; batch < 5; ++batch) {
        ASSERT_TRUE(history.append(QStringLiteral("level"), all.mid(batch * 10, 10)))
            << qPrintable(history.errorString());
        const MHistoryStatus status = history.status();
        EXPECT_FALSE(status.isStoreReachable());
        EXPECT_EQ(status.queuedPoints(), batch * 10);
        EXPECT_EQ(status.queuedSamples(), batch * 10);
        EXPECT_EQ(status.oldestQueuedTime(), all.at(10).time);
        EXPECT_GT(status.spoolBytes(), 0);
    }
    EXPECT_EQ(seen.lost, 1);
    const QString password = spare.password();
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(history.status().lastFlushError().isEmpty());
    EXPECT_EQ(history.status().lastFlushError().indexOf(password), -1);
    for (const QString &error : qAsConst(seen.errors))
        EXPECT_EQ(error.indexOf(password), -1);

    ASSERT_TRUE(spare.control(QStringLiteral("start"))) << "cannot restart the cluster";
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    EXPECT_EQ(seen.reached, 1);
    EXPECT_EQ(seen.flushed, 40);
    EXPECT_TRUE(history.status().isStoreReachable());
    EXPECT_EQ(history.status().queuedPoints(), 0);
    EXPECT_EQ(history.status().oldestQueuedTime(), 0);
    EXPECT_TRUE(history.status().lastFlushError().isEmpty());

    ASSERT_TRUE(history.append(QStringLiteral("level"), all.mid(50, 10)));
    EXPECT_EQ(history.status().queuedPoints(), 0) << "the store answers: no need to spool";
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_EQ(exactlyOnce(all, rows), QString());
}

// A store that does not answer at open() is no error: appends are spooled at once and reach
// the store when it answers.
TEST(HistoryForward, StoreMissingAtOpenIsNoError)
{
    ForwardStore store(Backend::SQLite);
    MHistory history;
    setUpForTest(history, store);
    Signals seen(history);
    ASSERT_TRUE(history.open(store.unreachable())) << qPrintable(history.errorString());
    EXPECT_FALSE(history.status().isStoreReachable());
    EXPECT_EQ(seen.lost, 1);
    const QVector<MHistorySample> samples = secondSamples(start, 30);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(i * 10, 10)));
    EXPECT_EQ(history.status().queuedPoints(), 30);
    EXPECT_FALSE(history.flushNow(50));
    EXPECT_NE(history.errorString().indexOf(QStringLiteral("not flushed")), -1);

    ASSERT_TRUE(store.makeReachable());
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    EXPECT_EQ(seen.reached, 1);
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error, store.unreachable()))
        << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples, rows), QString());
}

// Another connection holds the history table locked in a transaction: the append gives up on
// the store after the bound and spools; the samples arrive once the lock is released.
TEST_P(ForwardBackends, StoreSlowerThanTheBoundSpools)
{
    ForwardStore store(GetParam());
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    MHistory history;
    setUpForTest(history, store);
    ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    const QVector<MHistorySample> samples = secondSamples(start, 20);
    ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(0, 10)));

    MSqlDataAgent locker;
    ASSERT_TRUE(locker.Connect(store.connection())) << qPrintable(locker.errorString());
    QSqlQuery lock(locker.database());
    const QStringList statements =
        GetParam() == Backend::SQLite
            ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
            : QStringList{QStringLiteral("BEGIN"),
                          QStringLiteral("LOCK TABLE kelvora_history IN ACCESS EXCLUSIVE MODE")};
    for (const QString &statement : statements)
        ASSERT_TRUE(lock.exec(statement)) << qPrintable(statement);

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(10, 10)))
        << qPrintable(history.errorString());
    // Generous, for slow machines: what matters is that the append did not wait for the lock.
    EXPECT_LT(timer.elapsed(), history.writeTimeout() + 2000);
    EXPECT_FALSE(history.status().isStoreReachable());
    EXPECT_EQ(history.status().queuedPoints(), 10);
    EXPECT_FALSE(history.status().lastFlushError().isEmpty());

    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples, rows), QString());
}

// The spool's batches are written to the store, and then the spool is put back as it was
// before (as after a crash between the store's commit and the spool's delete): written again,
// they store nothing, and each sample is there once.
TEST_P(ForwardBackends, BatchesWrittenAgainAreStoredOnce)
{
    ForwardStore store(GetParam());
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    const QVector<MHistorySample> samples = secondSamples(start, 200);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.unreachable()));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(i * 10, 10)));
    }
    const QString copy = store.folder() + QStringLiteral("/copy.spool");
    ASSERT_TRUE(QFile::copy(store.spoolPath(), copy));
    ASSERT_FALSE(QFile::exists(store.spoolPath() + QStringLiteral("-wal")))
        << "the spool was not closed cleanly";
    for (int round = 0; round < 2; ++round) {
        MHistory history;
        setUpForTest(history, store);
        Signals seen(history);
        ASSERT_TRUE(history.open(store.connection()));
        EXPECT_EQ(history.status().queuedPoints(), 200);
        ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
        EXPECT_EQ(seen.flushed, round == 0 ? 200 : 0) << "round " << round;
        EXPECT_EQ(history.status().queuedPoints(), 0);
        history.close();
        ASSERT_TRUE(QFile::remove(store.spoolPath()));
        ASSERT_TRUE(QFile::copy(copy, store.spoolPath()));
    }
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples, rows), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, ForwardBackends,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

namespace {

struct FullCase
{
    const char *name;
    MHistory::SpoolPolicy policy;
};

// Names the case in the test's name.
void PrintTo(const FullCase &full, std::ostream *out)
{
    *out << full.name;
}

class SpoolFull : public testing::TestWithParam<FullCase>
{
};

} // namespace

// A spool with room for three batches of ten samples, and a fourth: refused (append false,
// nothing of it kept, the same samples taken later) or making room by dropping the oldest
// (which never reaches the store); the signal and the status say how many points.
TEST_P(SpoolFull, FourthBatchIsRefusedOrDropsTheOldest)
{
    const bool drops = GetParam().policy == MHistory::DropOldestWhenFull;
    ForwardStore store(Backend::SQLite);
    MHistory history;
    setUpForTest(history, store);
    history.setSpoolPolicy(GetParam().policy);
    // One batch of ten samples of "level" takes 202 bytes.
    history.setSpoolLimit(3 * 202 + 100);
    Signals seen(history);
    ASSERT_TRUE(history.open(store.unreachable()));
    const QVector<MHistorySample> samples = secondSamples(start, 40);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(i * 10, 10)));
    EXPECT_EQ(history.status().spoolBytes(), 3 * 202);
    EXPECT_TRUE(seen.full.isEmpty());

    EXPECT_EQ(history.append(QStringLiteral("level"), samples.mid(30, 10)), drops);
    EXPECT_EQ(seen.full, QVector<qint64>{10});
    const MHistoryStatus status = history.status();
    EXPECT_EQ(status.queuedPoints(), 30);
    EXPECT_EQ(status.droppedPoints(), drops ? 10 : 0);
    EXPECT_EQ(status.oldestQueuedTime(), samples.at(drops ? 10 : 0).time);
    EXPECT_EQ(status.spoolLimit(), 3 * 202 + 100);
    if (!drops) {
        EXPECT_NE(history.errorString().indexOf(QStringLiteral("is full")), -1);
    }

    ASSERT_TRUE(store.makeReachable());
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    if (!drops) {
        ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(30, 10)))
            << qPrintable(history.errorString());
    }
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error, store.unreachable()))
        << qPrintable(error);
    EXPECT_EQ(exactlyOnce(drops ? samples.mid(10) : samples, rows), QString());
}

INSTANTIATE_TEST_SUITE_P(Policies, SpoolFull,
                         testing::Values(FullCase{"refuse", MHistory::RefuseWhenFull},
                                         FullCase{"dropOldest", MHistory::DropOldestWhenFull}),
                         [](const testing::TestParamInfo<FullCase> &info) {
                             return std::string(info.param.name);
                         });

// Spool files and connection texts open() refuses, each naming what is wrong; and refused
// samples, which leave nothing behind.
TEST(HistoryForward, BadSpoolsConnectionsAndSamplesAreRefused)
{
    ForwardStore store(Backend::SQLite);
    const QString other = store.folder() + QStringLiteral("/other.db");
    {
        MSqlDataAgent agent;
        ASSERT_TRUE(agent.Connect(other));
        QSqlQuery query(agent.database());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE plant (name TEXT)")));
    }
    const QString text = store.folder() + QStringLiteral("/text.spool");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("time,value\n1,2\n");
    }
    MHistory history;
    setUpForTest(history, store);
    history.setSpoolFile(other);
    EXPECT_FALSE(history.open(store.connection()));
    EXPECT_EQ(history.errorString(), other + QStringLiteral(" is not a spool: it has no table "
                                                            "spool_meta"));
    history.setSpoolFile(text);
    EXPECT_FALSE(history.open(store.connection()));
    EXPECT_NE(history.errorString().indexOf(text), -1) << qPrintable(history.errorString());
    history.setSpoolFile(store.spoolPath());
    EXPECT_FALSE(history.open(QStringLiteral(":memory:")));
    EXPECT_FALSE(history.open(QStringLiteral("postgresql://kelvora@/?host=/tmp")));
    EXPECT_EQ(history.errorString(), QStringLiteral("the connection text names no database"));
    EXPECT_FALSE(history.isOpen());

    ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    MHistory second;
    setUpForTest(second, store);
    EXPECT_FALSE(second.open(store.connection()));
    EXPECT_EQ(second.errorString().indexOf(QStringLiteral("the spool %1 is in use by another "
                                                          "history")
                                               .arg(store.spoolPath())),
              0)
        << qPrintable(second.errorString());
    QVector<MHistorySample> samples = secondSamples(start, 5);
    samples[3].time = samples[1].time;
    EXPECT_FALSE(history.append(QStringLiteral("level"), samples));
    EXPECT_EQ(history.errorString(),
              QStringLiteral("tag \"level\": sample 4 (time 1700000001000) is not later than "
                             "the sample before it"));
    samples = secondSamples(start, 5);
    samples[2].value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(history.append(QStringLiteral("level"), samples));
    samples[2].value = 2;
    samples[4].quality = MHistorySample::Quality(7);
    EXPECT_FALSE(history.append(QStringLiteral("level"), samples));
    EXPECT_FALSE(history.append(QString(), samples));
    samples[4].quality = MHistorySample::Bad;
    // The refused calls left the tag's compressor as it was: the same samples are taken now.
    ASSERT_TRUE(history.append(QStringLiteral("level"), samples))
        << qPrintable(history.errorString());
    history.close();
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples, rows), QString());
}

// A spooled batch spoiled on disk (its data cut short, then not a batch at all) is dropped
// and counted, with an error naming it; the batches around it still arrive.
TEST(HistoryForward, DamagedSpoolBatchIsDroppedAndNamed)
{
    ForwardStore store(Backend::SQLite);
    const QVector<MHistorySample> samples = secondSamples(start, 40);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.unreachable()));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(i * 10, 10)));
    }
    {
        MSqlDataAgent spoiler;
        ASSERT_TRUE(spoiler.Connect(store.spoolPath()));
        QSqlQuery query(spoiler.database());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT sequence FROM spool_batches ORDER BY "
                                              "sequence")));
        QVector<qint64> sequences;
        while (query.next())
            sequences.append(query.value(0).toLongLong());
        ASSERT_EQ(sequences.size(), 4);
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE spool_batches SET data = substr(data, 1, 40) "
                                              "WHERE sequence = %1")
                                   .arg(sequences.at(1))));
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE spool_batches SET data = x'00ff00ff' "
                                              "WHERE sequence = %1")
                                   .arg(sequences.at(2))));
    }
    ASSERT_TRUE(store.makeReachable());
    MHistory history;
    setUpForTest(history, store);
    QStringList errors;
    QObject::connect(&history, &MHistory::statusChanged, [&] {
        const QString error = history.status().lastFlushError();
        if (!error.isEmpty() && !errors.contains(error))
            errors.append(error);
    });
    ASSERT_TRUE(history.open(store.unreachable()));
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    EXPECT_EQ(history.status().droppedPoints(), 20);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_NE(errors.join(QLatin1Char('\n')).indexOf(QStringLiteral("cannot be read")), -1)
        << qPrintable(errors.join(QLatin1Char('\n')));
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error, store.unreachable()))
        << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples.mid(0, 10) + samples.mid(30), rows), QString());
}

// A store that takes 2 ms a row (a trigger sleeps) and a flusher whose statements may take
// 100 ms: the spool's 80 points in one write take too long, but the flusher takes fewer
// batches at a time after each failure and forwards them all.
TEST(HistoryForward, StoreTooSlowForOneLargeWriteTakesTheSpoolInSmallerOnes)
{
    ForwardStore store(Backend::PostgreSQL);
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    const QVector<MHistorySample> samples = secondSamples(start, 80);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    }
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(store.connection()));
    QSqlQuery query(agent.database());
    ASSERT_TRUE(query.exec(QStringLiteral(
        "CREATE FUNCTION slow_row() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(0.002); "
        "RETURN NULL; END $$ LANGUAGE plpgsql")));
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER slow AFTER INSERT ON kelvora_history "
                                          "FOR EACH ROW EXECUTE FUNCTION slow_row()")));
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.unreachable()));
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(2 * i, 2)));
    }
    MHistory history;
    setUpForTest(history, store);
    history.setWriteTimeout(25);
    ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples, rows), QString());
}
