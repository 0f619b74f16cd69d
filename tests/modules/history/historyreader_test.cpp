// MHistoryReader on a thread of its own, as a trend's reader thread uses it: every stored
// point and the tail, reads by columns, and a store that is not there (never created).
#include "forwardfixture.h"

#include <history/mhistory.h>
#include <history/mhistoryreader.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qint64 start = 1700000000000;

// Runs `work` on a new thread and waits for it.
void onAnotherThread(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    thread->start();
    thread->wait();
    delete thread;
}

class ReaderBackends : public testing::TestWithParam<Backend>
{
};

} // namespace

TEST_P(ReaderBackends, ReadsPointsAndColumnsOnItsOwnThread)
{
    ForwardStore store(GetParam());
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    const QVector<MHistorySample> samples = secondSamples(start, 100);
    {
        MHistory history;
        setUpForTest(history, store);
        ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
        ASSERT_TRUE(history.append(QStringLiteral("level"), samples));
    }
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(store.connection()));
    bool ok = false;
    const QVector<QPointF> columns =
        MSqlHistory(agent).read(QStringLiteral("level"), start, start + 99999, 10, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());

    QVector<QPointF> all;
    QVector<QPointF> byColumn;
    QVector<MHistorySample> extremes;
    QString errors[3];
    bool results[3] = {};
    onAnotherThread([&] {
        MHistoryReader reader(store.connection());
        results[0] =
            reader.read(QStringLiteral("level"), start + 10000, start + 19999, 0, all, errors[0]);
        results[1] =
            reader.read(QStringLiteral("level"), start, start + 99999, 10, byColumn, errors[1]);
        results[2] = reader.readExtremes(QStringLiteral("level"), start, start + 99999, 10,
                                         extremes, errors[2]);
    });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(results[i]) << qPrintable(errors[i]);
    ASSERT_EQ(all.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(all.at(i), QPointF(double(start + 10000 + 1000 * i), 10.0 + i));
    EXPECT_EQ(byColumn, columns);
    ASSERT_EQ(extremes.size(), 20);
    EXPECT_EQ(extremes.first(), samples.first());
    EXPECT_EQ(extremes.last(), samples.last());
}

INSTANTIATE_TEST_SUITE_P(Backends, ReaderBackends,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// A reader of a file that is not there fails on its first read, naming it, and makes nothing.
TEST(HistoryReader, MissingStoreIsAnErrorAndStaysMissing)
{
    ForwardStore store(Backend::SQLite);
    MHistoryReader reader(store.connection());
    QVector<QPointF> points{QPointF(1, 1)};
    QString error;
    EXPECT_FALSE(reader.read(QStringLiteral("level"), 0, 1000, 0, points, error));
    EXPECT_TRUE(points.isEmpty());
    EXPECT_NE(error.indexOf(store.connection()), -1) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(store.connection()));
}
