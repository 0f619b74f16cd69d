// The history table on both backends: appends, reads of every sample, and bucketed reads
// that keep each bucket's extremes.
#include "sqlbackends.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SqlHistoryTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
        ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorText());
        ASSERT_TRUE(history.create()) << qPrintable(agent.errorText());
    }

    TestDatabase database{GetParam()};
    MSqlDataAgent agent;
    MSqlHistory history{agent};
};

constexpr qint64 start = 1766534400000; // 2025-12-24 00:00 UTC

TEST_P(SqlHistoryTest, ShortRangeGivesEverySampleInTimeOrder)
{
    const QVector<QPointF> samples = {{double(start + 2000), 3.5},
                                      {double(start), 1.0},
                                      {double(start + 1000), -2.25},
                                      {double(start + 9000), 7.0}};
    ASSERT_TRUE(history.append(QStringLiteral("TANK1.LEVEL"), samples))
        << qPrintable(agent.errorText());
    ASSERT_TRUE(history.append(QStringLiteral("TANK2.LEVEL"), {{double(start + 500), 99.0}}));
    bool ok = false;
    const QVector<QPointF> points =
        history.read(QStringLiteral("TANK1.LEVEL"), start, start + 2000, 100, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorText());
    const QVector<QPointF> expected = {
        {double(start), 1.0}, {double(start + 1000), -2.25}, {double(start + 2000), 3.5}};
    EXPECT_EQ(points, expected);
    EXPECT_TRUE(history.read(QStringLiteral("NONE"), start, start + 9000, 100, &ok).isEmpty());
    EXPECT_TRUE(ok);
    history.read(QStringLiteral("TANK1.LEVEL"), start + 10, start, 100, &ok);
    EXPECT_FALSE(ok);
    history.read(QStringLiteral("TANK1.LEVEL"), start, start + 10, 0, &ok);
    EXPECT_FALSE(ok);
}

TEST_P(SqlHistoryTest, LongRangeGivesBucketExtremesSoASpikeSurvives)
{
    // An hour of one-second samples on a slow ramp, with one spike up and one down.
    QVector<QPointF> samples;
    for (int s = 0; s < 3600; ++s)
        samples.append({double(start + s * 1000), s / 100.0});
    samples[1234].setY(500.0);
    samples[2345].setY(-500.0);
    ASSERT_TRUE(history.append(QStringLiteral("FLOW"), samples));

    const int columns = 60;
    bool ok = false;
    const QVector<QPointF> points =
        history.read(QStringLiteral("FLOW"), start, start + 3599 * 1000, columns, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorText());
    EXPECT_LE(points.size(), 2 * columns);
    EXPECT_GE(points.size(), columns);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    EXPECT_EQ(points.first(), samples.first());
    EXPECT_EQ(points.last(), samples.last());
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    EXPECT_EQ(high->y(), 500.0);
    EXPECT_EQ(low->y(), -500.0);
    // Each point lies in the bucket of the sample it stands for: the spike's column.
    EXPECT_EQ(int((high->x() - start) * columns / 3600000), 1234 * columns / 3600);
}

TEST_P(SqlHistoryTest, MissingTableIsNamed)
{
    MSqlHistory other(agent, QStringLiteral("no_history"));
    EXPECT_FALSE(other.append(QStringLiteral("X"), {{1.0, 2.0}}));
    EXPECT_TRUE(agent.errorText().contains(QStringLiteral("'no_history'")))
        << qPrintable(agent.errorText());
    bool ok = true;
    other.read(QStringLiteral("X"), 0, 10, 10, &ok);
    EXPECT_FALSE(ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistoryTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

} // namespace
