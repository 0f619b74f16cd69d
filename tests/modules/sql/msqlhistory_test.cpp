// The history table on both backends: appends, reads of every sample, and bucketed reads
// that keep each bucket's extremes.
#include "sqlbackends.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

// Milliseconds, like the sample times, so t / minute gives the number of the whole minute that
// holds t.
constexpr qint64 minute = 60000;

// What a bucketed read must give, worked out sample by sample: each pixel column's lowest
// value at its first time and highest at its last. With `byMinute`, the samples of each whole
// minute inside the range count in the column of that minute's first sample.
QVector<QPointF> expectedRead(const QVector<QPointF> &samples, qint64 from, qint64 to, int columns,
                              bool byMinute)
{
    // Starts inverted, with first above last and low above high, so the first sample sets all four
    // fields. A bucket that got no sample is still recognisable by first > last.
    struct Bucket
    {
        qint64 first = std::numeric_limits<qint64>::max();
        qint64 last = std::numeric_limits<qint64>::min();
        double low = 1e300;
        double high = -1e300;
    };
    // Both ends count, hence the + 1. It also keeps t == to inside the last column: (span - 1) *
    // columns / span is below columns, so the index never reaches the size of the vector.
    const qint64 span = to - from + 1;
    // Rounded up here and down for endMinute, which is exclusive, so only minutes lying wholly in
    // the range count. With from 12345 ms past a minute, that minute is left out and the next one
    // is the first.
    const qint64 firstMinute = (from + minute - 1) / minute;
    const qint64 endMinute = (to + 1) / minute;
    std::map<qint64, qint64> minuteStart;
    for (const QPointF &p : samples) {
        const qint64 t = qint64(p.x());
        if (byMinute && t >= firstMinute * minute && t < endMinute * minute) {
            // The samples may come in any order, so a later one in the list can still move the
            // start of its minute back.
            auto [it, added] = minuteStart.emplace(t / minute, t);
            if (!added)
                it->second = std::min(it->second, t);
        }
    }
    std::vector<Bucket> buckets(static_cast<size_t>(columns));
    for (const QPointF &p : samples) {
        const qint64 t = qint64(p.x());
        if (t < from || t > to)
            continue;
        // Samples of the cut minutes at either end have no entry in the map and are placed by
        // their own time. A whole minute is never split: with the range of the day-long test
        // below, a column is about 863.8 s wide and the first ends 876.1 s after start, yet the
        // samples at 880 s and 890 s stay in it, because their minute began at 840 s.
        const auto start = minuteStart.find(t / minute);
        const qint64 placed = start != minuteStart.end() ? start->second : t;
        Bucket &b = buckets[size_t((placed - from) * columns / span)];
        // The column may come from the start of the minute, but the bounds use the sample's own
        // time.
        b.first = std::min(b.first, t);
        b.last = std::max(b.last, t);
        b.low = std::min(b.low, p.y());
        b.high = std::max(b.high, p.y());
    }
    QVector<QPointF> points;
    for (const Bucket &b : buckets) {
        if (b.first > b.last)
            continue;
        // The two points carry the bucket's extremes but not the times at which they occurred. A
        // bucket with a single time gives one point.
        points.append({double(b.first), b.low});
        if (b.last != b.first)
            points.append({double(b.last), b.high});
    }
    return points;
}

class SqlHistoryTest : public testing::TestWithParam<Backend>
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on a connected
    // agent and an existing history table.
    void SetUp() override
    {
        ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
        ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorText());
        ASSERT_TRUE(history.create()) << qPrintable(agent.errorText());
    }

    // Declared first so that it is destroyed last: the history and the agent go before the
    // database they work on is dropped.
    TestDatabase database{GetParam()};
    MSqlDataAgent agent;
    MSqlHistory history{agent};
};

// A multiple of 60000, so offsets from start line up with whole minutes.
constexpr qint64 start = 1766534400000; // 2025-12-24 00:00 UTC

TEST_P(SqlHistoryTest, ShortRangeGivesEverySampleInTimeOrder)
{
    // Appended out of order on purpose. The sample at 9000 ms lies past the end of the first read
    // and must not show up in it.
    const QVector<QPointF> samples = {{double(start + 2000), 3.5},
                                      {double(start), 1.0},
                                      {double(start + 1000), -2.25},
                                      {double(start + 9000), 7.0}};
    ASSERT_TRUE(history.append(QStringLiteral("TANK1.LEVEL"), samples))
        << qPrintable(agent.errorText());
    // A second name with a time inside the range that is read, to show that the read keeps names
    // apart.
    ASSERT_TRUE(history.append(QStringLiteral("TANK2.LEVEL"), {{double(start + 500), 99.0}}));
    bool ok = false;
    const QVector<QPointF> points =
        history.read(QStringLiteral("TANK1.LEVEL"), start, start + 2000, 100, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorText());
    const QVector<QPointF> expected = {
        {double(start), 1.0}, {double(start + 1000), -2.25}, {double(start + 2000), 3.5}};
    EXPECT_EQ(points, expected);
    // A name without samples is an empty success, while a reversed range or zero columns is a
    // failure. Only ok tells these apart.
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
    // Sample 1234 falls in column 20 and sample 2345 in column 39. The spikes come back at the
    // last and first time of their columns, 1259 s and 2340 s, so the checks below look at their
    // height only.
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
    // Holds because the ramp rises: the first sample is the lowest of its column, and the last
    // sample the highest of its own.
    EXPECT_EQ(points.first(), samples.first());
    EXPECT_EQ(points.last(), samples.last());
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    EXPECT_EQ(high->y(), 500.0);
    EXPECT_EQ(low->y(), -500.0);
    // Here byMinute would change nothing, as each of the 60 columns holds exactly the samples of
    // one minute.
    EXPECT_EQ(points, expectedRead(samples, start, start + 3599 * 1000, columns, false));
}

TEST_P(SqlHistoryTest, LongRangeReadsWholeMinutesFromTheMinuteTable)
{
    // A day of ten-second samples, a range that starts and ends inside a minute.
    QVector<QPointF> samples;
    for (int s = 0; s < 8640; ++s)
        samples.append({double(start + s * 10000), std::sin(s / 100.0)});
    samples[4321].setY(25.0);
    samples[17].setY(-25.0);
    // The split falls inside a minute: samples 4998 and 4999 come with the first call and 5000 to
    // 5003 of the same minute with the second.
    ASSERT_TRUE(history.append(QStringLiteral("PRESSURE"), samples.mid(0, 5000)));
    ASSERT_TRUE(history.append(QStringLiteral("PRESSURE"), samples.mid(5000)));
    const qint64 from = start + 12345;
    const qint64 to = start + 86400000 - 7777;
    bool ok = false;
    const QVector<QPointF> points = history.read(QStringLiteral("PRESSURE"), from, to, 100, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorText());
    EXPECT_LE(points.size(), 200);
    EXPECT_EQ(points, expectedRead(samples, from, to, 100, true));

    // Samples written past append: the minute table is built again from them.
    QSqlQuery query(agent.database());
    // Goes round the history object on the agent's own connection. Filtering by time alone is
    // enough, since this test's database holds no other name.
    ASSERT_TRUE(query.exec(QStringLiteral("UPDATE kelvora_history SET value = 99 WHERE t = %1")
                               .arg(start + 6000 * 10000)));
    // The list in memory gets the same change, so that expectedRead works from what the table now
    // holds.
    samples[6000].setY(99.0);
    ASSERT_TRUE(history.summarize()) << qPrintable(agent.errorText());
    EXPECT_EQ(history.read(QStringLiteral("PRESSURE"), from, to, 100, &ok),
              expectedRead(samples, from, to, 100, true));
}

TEST_P(SqlHistoryTest, MissingTableIsNamed)
{
    // The fixture created only the default table, and create() is not called on this object.
    MSqlHistory other(agent, QStringLiteral("no_history"));
    EXPECT_FALSE(other.append(QStringLiteral("X"), {{1.0, 2.0}}));
    EXPECT_TRUE(agent.errorText().contains(QStringLiteral("'no_history'")))
        << qPrintable(agent.errorText());
    // Starts as true so that the false below can only have been set by read.
    bool ok = true;
    other.read(QStringLiteral("X"), 0, 10, 10, &ok);
    EXPECT_FALSE(ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistoryTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             // Becomes part of the test name, so it has to be unique and may hold
                             // only letters, digits and underscores.
                             return std::string(backendName(info.param));
                         });

} // namespace
