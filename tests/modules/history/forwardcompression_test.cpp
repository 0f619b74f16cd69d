// Compression on the way to the store: settings changed at run time are used at once, saved
// in the compression table and used again after a restart; across the change, the restart and
// an open while the store does not answer, every raw sample lies within the deviation of the
// line between the stored points around it.
#include "forwardfixture.h"

#include <history/mhistory.h>
#include <history/mhistorycompression.h>
#include <sql/msqldataagent.h>

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr qint64 start = 1700000000000;

// A random walk of `count` samples, one a second from `first`, with a quality change in the
// middle of it.
QVector<MHistorySample> walk(qint64 first, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(-0.3, 0.3);
    QVector<MHistorySample> samples = secondSamples(first, count);
    double value = 50.0;
    for (int i = 0; i < count; ++i) {
        value += step(random);
        samples[i].value = value;
        if (i >= count / 2 && i < count / 2 + 5)
            samples[i].quality = MHistorySample::Stale;
    }
    return samples;
}

MHistoryCompression setting(MHistoryCompression::Method method, double deviation,
                            qint64 maxInterval = 0)
{
    MHistoryCompression compression;
    compression.setMethod(method);
    compression.setDeviation(deviation);
    compression.setMaxInterval(maxInterval);
    return compression;
}

// Where a raw sample of `samples` (each allowed `deviations` of its own) is further from the
// line between the points of `stored` around it than allowed; empty when none is.
QString outsideTheDeviation(const QVector<MHistorySample> &samples,
                            const QVector<double> &deviations,
                            const QVector<MHistorySample> &stored)
{
    int next = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const MHistorySample &s = samples.at(i);
        while (next < stored.size() && stored.at(next).time < s.time)
            ++next;
        if (next == stored.size())
            return QStringLiteral("sample %1 (time %2) is after the last stored point")
                .arg(i)
                .arg(s.time);
        double line = stored.at(next).value;
        if (stored.at(next).time != s.time) {
            if (next == 0)
                return QStringLiteral("sample %1 is before the first stored point").arg(i);
            const MHistorySample &a = stored.at(next - 1);
            const MHistorySample &b = stored.at(next);
            line =
                a.value + (b.value - a.value) * double(s.time - a.time) / double(b.time - a.time);
        }
        if (std::abs(line - s.value) > deviations.at(i) + 1e-9)
            return QStringLiteral("sample %1 (time %2, value %3) is %4 from the stored line, "
                                  "more than %5")
                .arg(i)
                .arg(s.time)
                .arg(s.value)
                .arg(std::abs(line - s.value))
                .arg(deviations.at(i));
    }
    return QString();
}

// The stored points of "level" with its tail as the last one.
bool storedLine(const ForwardStore &store, const QString &connection, QVector<MHistorySample> *line,
                QString *error)
{
    MHistorySample tail;
    bool found = false;
    if (!store.rows(QStringLiteral("level"), line, error, connection) ||
        !store.tail(QStringLiteral("level"), &tail, &found, error, connection))
        return false;
    if (found)
        line->append(tail);
    return true;
}

void appendInPieces(MHistory &history, const QVector<MHistorySample> &samples)
{
    for (int i = 0; i < samples.size(); i += 100)
        ASSERT_TRUE(history.append(QStringLiteral("level"), samples.mid(i, 100)))
            << qPrintable(history.errorString());
}

class ForwardCompression : public testing::TestWithParam<Backend>
{
};

} // namespace

// Swinging door at 0.5, then deadband at 2 with a maximum interval, then a restart: the
// table holds the second setting exactly, the restarted history uses it, and the guarantee
// holds over all samples.
TEST_P(ForwardCompression, SettingsChangedAtRunTimeAreSavedAndKept)
{
    ForwardStore store(GetParam());
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    const QVector<MHistorySample> samples = walk(start, 1500, 7);
    QVector<double> deviations(1500, 2.0);
    std::fill(deviations.begin(), deviations.begin() + 500, 0.5);
    const MHistoryCompression second = setting(MHistoryCompression::Deadband, 2.0, 30000);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
        ASSERT_TRUE(history.setCompression(QStringLiteral("level"),
                                           setting(MHistoryCompression::SwingingDoor, 0.5)));
        appendInPieces(history, samples.mid(0, 500));
        ASSERT_TRUE(history.setCompression(QStringLiteral("level"), second));
        EXPECT_EQ(history.compression(QStringLiteral("level")), second);
        appendInPieces(history, samples.mid(500, 500));
        ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    }
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(store.connection()));
    QSqlQuery row(agent.database());
    ASSERT_TRUE(row.exec(QStringLiteral(
        "SELECT method, deviation, percent, span_low, span_high, min_interval, max_interval "
        "FROM kelvora_history_compression WHERE tag = 'level'")));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("deadband"));
    EXPECT_EQ(row.value(1).toDouble(), 2.0);
    EXPECT_EQ(row.value(2).toInt(), 0);
    EXPECT_EQ(row.value(3).toDouble(), 0.0);
    EXPECT_EQ(row.value(4).toDouble(), 100.0);
    EXPECT_EQ(row.value(5).toLongLong(), 0);
    EXPECT_EQ(row.value(6).toLongLong(), 30000);
    EXPECT_FALSE(row.next());

    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
        EXPECT_EQ(history.compression(QStringLiteral("level")), second);
        appendInPieces(history, samples.mid(1000));
    }
    QVector<MHistorySample> line;
    QString error;
    ASSERT_TRUE(storedLine(store, store.connection(), &line, &error)) << qPrintable(error);
    EXPECT_LT(line.size(), 500) << "the samples were hardly compressed";
    EXPECT_EQ(outsideTheDeviation(samples, deviations, line), QString());
}

// A setting made while the store does not answer is saved once it does; a history opened
// while it does not answer continues from what the store holds when its spool is forwarded
// (the stored tail becomes a point).
TEST(ForwardCompressionSqlite, OpenWhileTheStoreIsAwayContinuesTheLine)
{
    ForwardStore store(Backend::SQLite);
    const QString connection = store.unreachable();
    const QVector<MHistorySample> samples = walk(start, 600, 11);
    const QVector<double> deviations(600, 0.5);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(connection));
        ASSERT_TRUE(history.setCompression(QStringLiteral("level"),
                                           setting(MHistoryCompression::SwingingDoor, 0.5)));
        ASSERT_TRUE(store.makeReachable());
        ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
        appendInPieces(history, samples.mid(0, 300));
    }
    MHistorySample tail;
    bool found = false;
    QString error;
    ASSERT_TRUE(store.tail(QStringLiteral("level"), &tail, &found, &error, connection))
        << qPrintable(error);
    ASSERT_TRUE(found) << "the first part left no tail";

    ASSERT_TRUE(store.makeUnreachable());
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(connection));
        EXPECT_FALSE(history.status().isStoreReachable());
        appendInPieces(history, samples.mid(300));
        EXPECT_GT(history.status().queuedPoints(), 0);
        ASSERT_TRUE(store.makeReachable());
        ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
        EXPECT_EQ(history.compression(QStringLiteral("level")).method(),
                  MHistoryCompression::SwingingDoor);
    }
    QVector<MHistorySample> line;
    ASSERT_TRUE(storedLine(store, connection, &line, &error)) << qPrintable(error);
    EXPECT_TRUE(std::find(line.begin(), line.end(), tail) != line.end())
        << "the tail of the first part is no point";
    EXPECT_EQ(outsideTheDeviation(samples, deviations, line), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, ForwardCompression,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// New settings make the held sample a point; closed before another append, the history
// stores it as a point then, and the tag keeps no tail.
TEST(ForwardCompressionSqlite, HeldSampleOfChangedSettingsIsStoredAtClose)
{
    ForwardStore store(Backend::SQLite);
    const QVector<MHistorySample> samples = walk(start, 50, 5);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
        ASSERT_TRUE(history.setCompression(QStringLiteral("level"),
                                           setting(MHistoryCompression::SwingingDoor, 5.0)));
        ASSERT_TRUE(history.append(QStringLiteral("level"), samples));
        MHistorySample tail;
        bool found = false;
        QString error;
        ASSERT_TRUE(store.tail(QStringLiteral("level"), &tail, &found, &error))
            << qPrintable(error);
        ASSERT_TRUE(found);
        EXPECT_EQ(tail, samples.last());
        ASSERT_TRUE(history.setCompression(QStringLiteral("level"),
                                           setting(MHistoryCompression::Deadband, 1.0)));
    }
    QVector<MHistorySample> rows;
    MHistorySample tail;
    bool found = true;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    ASSERT_TRUE(store.tail(QStringLiteral("level"), &tail, &found, &error)) << qPrintable(error);
    EXPECT_FALSE(found);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), samples.last());
    EXPECT_EQ(outsideTheDeviation(samples, QVector<double>(50, 5.0), rows), QString());
}
