// The history table on both backends: appends, reads of every sample, and bucketed reads
// that keep each bucket's extremes.
#include "historyfixture.h"
#include "support/sqlbackends.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

// Points and cases by what they hold in the messages of failed checks.
void PrintTo(const QPointF &point, std::ostream *os);
void PrintTo(const QPointF &point, std::ostream *os)
{
    *os << "(" << qint64(point.x()) << ", " << point.y() << ")";
}

namespace {

constexpr qint64 minute = 60000;
// A multiple of 60000, so offsets from start line up with whole minutes.
constexpr qint64 start = 1766534400000; // 2025-12-24 00:00 UTC

// What a bucketed read must give, worked out sample by sample: pixel column c holds the times
// t with (t - from) * columns / span == c, and gives its lowest and its highest sample at their
// own times (the earliest at a tie), in time order, one point when both are one sample.
QVector<QPointF> expectedRead(const QVector<QPointF> &samples, qint64 from, qint64 to, int columns)
{
    struct Bucket
    {
        bool filled = false;
        QPointF low;
        QPointF high;
    };
    const qint64 span = to - from + 1;
    std::vector<Bucket> buckets(static_cast<size_t>(columns));
    for (const QPointF &p : samples) {
        const qint64 t = qint64(p.x());
        if (t < from || t > to)
            continue;
        Bucket &b = buckets[size_t((t - from) * columns / span)];
        if (!b.filled || p.y() < b.low.y() || (p.y() == b.low.y() && p.x() < b.low.x()))
            b.low = p;
        if (!b.filled || p.y() > b.high.y() || (p.y() == b.high.y() && p.x() < b.high.x()))
            b.high = p;
        b.filled = true;
    }
    QVector<QPointF> points;
    for (const Bucket &b : buckets) {
        if (!b.filled)
            continue;
        const bool lowFirst = b.low.x() <= b.high.x();
        points.append(lowFirst ? b.low : b.high);
        if (b.low != b.high)
            points.append(lowFirst ? b.high : b.low);
    }
    return points;
}

using SqlHistoryTest = SqlHistoryFixture<Backend>;

TEST_P(SqlHistoryTest, ShortRangeGivesEverySampleInTimeOrder)
{
    const QVector<QPointF> samples = {{double(start + 2000), 3.5},
                                      {double(start), 1.0},
                                      {double(start + 1000), -2.25},
                                      {double(start + 9000), 7.0}};
    ASSERT_TRUE(history.append(QStringLiteral("TANK1.LEVEL"), samples))
        << qPrintable(agent.errorString());
    ASSERT_TRUE(history.append(QStringLiteral("TANK2.LEVEL"),
                               QVector<QPointF>{{double(start + 500), 99.0}}));
    bool ok = false;
    const QVector<QPointF> points =
        history.read(QStringLiteral("TANK1.LEVEL"), start, start + 2000, 100, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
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
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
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
    EXPECT_EQ(points, expectedRead(samples, start, start + 3599 * 1000, columns));
}

TEST_P(SqlHistoryTest, LongRangeReadsWholeMinutesFromTheMinuteTable)
{
    // A day of ten-second samples, a range that starts and ends inside a minute.
    QVector<QPointF> samples;
    for (int s = 0; s < 8640; ++s)
        samples.append({double(start + s * 10000), std::sin(s / 100.0)});
    samples[4321].setY(25.0);
    samples[17].setY(-25.0);
    ASSERT_TRUE(history.append(QStringLiteral("PRESSURE"), samples.mid(0, 5000)));
    ASSERT_TRUE(history.append(QStringLiteral("PRESSURE"), samples.mid(5000)));
    const qint64 from = start + 12345;
    const qint64 to = start + 86400000 - 7777;
    bool ok = false;
    const QVector<QPointF> points = history.read(QStringLiteral("PRESSURE"), from, to, 100, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    EXPECT_LE(points.size(), 200);
    EXPECT_EQ(points, expectedRead(samples, from, to, 100));

    // Samples written past append: the minute table is built again from them.
    QSqlQuery query(agent.database());
    ASSERT_TRUE(query.exec(QStringLiteral("UPDATE kelvora_history SET value = 99 WHERE t = %1")
                               .arg(start + 6000 * 10000)));
    samples[6000].setY(99.0);
    ASSERT_TRUE(history.summarize()) << qPrintable(agent.errorString());
    EXPECT_EQ(history.read(QStringLiteral("PRESSURE"), from, to, 100, &ok),
              expectedRead(samples, from, to, 100));
}

TEST_P(SqlHistoryTest, MissingTableIsNamed)
{
    MSqlHistory other(agent, QStringLiteral("no_history"));
    EXPECT_FALSE(other.append(QStringLiteral("X"), QVector<QPointF>{{1.0, 2.0}}));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("'no_history'")))
        << qPrintable(agent.errorString());
    bool ok = true;
    other.read(QStringLiteral("X"), 0, 10, 10, &ok);
    EXPECT_FALSE(ok);
}

// Many tags at once: each curve as its own read gives it, in the order asked, whether it
// takes every sample, the column extremes or nothing; a failure fails the whole read.
TEST_P(SqlHistoryTest, ManyTagsReadAsEachAlone)
{
    QVector<QPointF> ramp;
    for (int s = 0; s < 7200; ++s)
        ramp.append({double(start + s * 1000), (s % 900) * 0.5});
    ramp[4000].setY(-10.0);
    ASSERT_TRUE(history.append(QStringLiteral("LONG"), ramp)) << qPrintable(agent.errorString());
    ASSERT_TRUE(
        history.append(QStringLiteral("SHORT"), QVector<QPointF>{{double(start + 70000), 4.0}}));
    const QStringList tags = {QStringLiteral("SHORT"), QStringLiteral("NONE"),
                              QStringLiteral("LONG"), QStringLiteral("SHORT")};
    const qint64 to = start + 7199 * 1000;
    bool ok = false;
    const QVector<QVector<QPointF>> curves = history.read(tags, start, to, 30, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    ASSERT_EQ(curves.size(), tags.size());
    for (int i = 0; i < tags.size(); ++i)
        EXPECT_EQ(curves.at(i), history.read(tags.at(i), start, to, 30)) << qPrintable(tags.at(i));
    EXPECT_EQ(curves.at(2), expectedRead(ramp, start, to, 30));
    EXPECT_TRUE(history.read(QStringList(), start, to, 30, &ok).isEmpty());
    EXPECT_TRUE(ok);

    EXPECT_TRUE(history.read(tags, to, start, 30, &ok).isEmpty());
    EXPECT_FALSE(ok);
    MSqlHistory other(agent, QStringLiteral("no_history"));
    EXPECT_TRUE(other.read(tags, start, to, 30, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("'no_history'")))
        << qPrintable(agent.errorString());
}

// A read must come back well formed: in time order, every point inside the range, at most
// two points per column.
void expectWellFormed(const QVector<QPointF> &points, qint64 from, qint64 to, int columns)
{
    EXPECT_LE(points.size(), 2 * columns);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    for (const QPointF &p : points) {
        EXPECT_GE(qint64(p.x()), from) << p.x();
        EXPECT_LE(qint64(p.x()), to) << p.x();
    }
}

// Runs `statements` on the agent's database; the first failure as the assertion's message.
testing::AssertionResult runSql(const MSqlDataAgent &agent, const QStringList &statements)
{
    QSqlQuery query(agent.database());
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return testing::AssertionFailure()
                   << qPrintable(statement) << ": " << qPrintable(query.lastError().text());
    }
    return testing::AssertionSuccess();
}

// One sample a `step` from `first` to `last`, all of value `value`.
QVector<QPointF> flatSamples(qint64 first, qint64 last, qint64 step, double value)
{
    QVector<QPointF> samples;
    for (qint64 t = first; t <= last; t += step)
        samples.append({double(t), value});
    return samples;
}

// A spike (or several) among flat samples of 50, one a second from a minute before the range
// to a minute after it; the range is `columns` columns of 150 s from `base` + `offset`.
struct SpikeCase
{
    const char *name;
    qint64 base;
    qint64 offset;
    int columns;
    std::vector<std::pair<qint64, double>> spikes;  // times after base, values
    std::vector<std::pair<qint64, double>> outside; // samples outside the range, not drawn
};

const SpikeCase spikeCases[] = {
    {"InFirstColumn", start, 0, 4, {{75000, 0}}, {}},
    {"InSecondColumn", start, 0, 4, {{225000, 0}}, {}},
    {"InThirdColumn", start, 0, 4, {{375000, 0}}, {}},
    {"InLastColumn", start, 0, 4, {{525000, 0}}, {}},
    {"HighInSecondColumn", start, 0, 4, {{225000, 100}}, {}},
    // Column 1 starts at 150 s, inside the minute from 120 s to 180 s.
    {"AtLastMillisecondOfColumn", start, 0, 4, {{149999, 0}}, {}},
    {"AtFirstMillisecondOfColumn", start, 0, 4, {{150000, 0}}, {}},
    {"BothSidesOfColumnStart", start, 0, 4, {{149999, 100}, {150000, 0}}, {}},
    {"MinAndMaxOfOneMinuteInTwoColumns", start, 0, 4, {{130000, 0}, {170000, 100}}, {}},
    {"MaxBeforeMinInOneColumn", start, 0, 4, {{310000, 100}, {350000, 0}}, {}},
    {"AtRangeEnds", start, 0, 4, {{0, 0}, {599999, 100}}, {{-1, -1000}, {600000, 1000}}},
    {"RangeInsideMinutes",
     start,
     12345,
     4,
     {{12345, 0}, {612344, 100}},
     {{12344, -1000}, {612345, 1000}}},
    // Minute 0 holds the times from -59999 to 59999 and straddles the column start at 0.
    {"AroundTheEpoch", -300000, 0, 4, {{299999, 0}, {300001, 100}}, {}},
    {"ManyColumns", start - 7 * 86400000LL, 0, 40, {{33 * 150000 + 7, 0}}, {}},
};

void PrintTo(const SpikeCase &c, std::ostream *os)
{
    *os << c.name;
}

using SqlHistorySpikeTest = SqlHistoryFixture<std::tuple<Backend, SpikeCase>>;

TEST_P(SqlHistorySpikeTest, SpikeReachesItsOwnColumnAtItsOwnTime)
{
    const SpikeCase &c = std::get<1>(GetParam());
    const qint64 from = c.base + c.offset;
    const qint64 to = from + c.columns * 150000LL - 1;
    QVector<QPointF> samples = flatSamples(from - minute, to + minute, 1000, 50);
    for (const auto &[offset, value] : c.spikes)
        samples.append({double(c.base + offset), value});
    for (const auto &[offset, value] : c.outside)
        samples.append({double(c.base + offset), value});
    ASSERT_TRUE(history.append(QStringLiteral("LEVEL"), samples))
        << qPrintable(agent.errorString());

    bool ok = false;
    const QVector<QPointF> points = history.read(QStringLiteral("LEVEL"), from, to, c.columns, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    expectWellFormed(points, from, to, c.columns);
    for (const auto &[offset, value] : c.spikes) {
        EXPECT_TRUE(points.contains(QPointF(double(c.base + offset), value)))
            << "spike " << value << " at base + " << offset;
    }
    EXPECT_EQ(points, expectedRead(samples, from, to, c.columns));
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistorySpikeTest, onBothBackends(spikeCases),
                         backendCaseName<SpikeCase>);

// 200,000 samples over 28 hours of pseudo-random values, some at one time twice, appended in
// calls that split minutes and one that goes back over them, read into 640 columns: each
// column's true lowest and highest sample is in it, at its own time.
TEST_P(SqlHistoryTest, EveryColumnHoldsItsTrueExtremes)
{
    constexpr int count = 200000;
    constexpr int columns = 640;
    const qint64 hours = 28 * 3600000LL;
    QVector<QPointF> samples;
    samples.reserve(count);
    quint32 seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const qint64 t = start + qint64(i) * hours / count - (i % 1000 == 999 ? 7 : 0);
        samples.append({double(t), double(seed >> 16) / 655.36});
    }
    QVector<QPointF> late;
    for (int i = 0; i < count; i += 97)
        late.append({samples.at(i).x(), i % 2 ? 1000.0 + i : -1000.0 - i});
    for (const auto &[first, size] :
         {std::pair<int, int>{0, 49999}, {49999, 70001}, {120000, count - 120000}})
        ASSERT_TRUE(history.append(QStringLiteral("FLOW"), samples.mid(first, size)))
            << qPrintable(agent.errorString());
    ASSERT_TRUE(history.append(QStringLiteral("FLOW"), late)) << qPrintable(agent.errorString());
    samples += late;

    const qint64 from = start + 1234;
    const qint64 to = start + hours - 4321;
    bool ok = false;
    const QVector<QPointF> points = history.read(QStringLiteral("FLOW"), from, to, columns, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    expectWellFormed(points, from, to, columns);

    const qint64 span = to - from + 1;
    const auto columnOf = [&](double x) { return (qint64(x) - from) * columns / span; };
    std::map<qint64, std::pair<double, double>> truth; // column: lowest, highest
    for (const QPointF &p : samples) {
        if (qint64(p.x()) < from || qint64(p.x()) > to)
            continue;
        auto [it, added] = truth.emplace(columnOf(p.x()), std::make_pair(p.y(), p.y()));
        it->second.first = std::min(it->second.first, p.y());
        it->second.second = std::max(it->second.second, p.y());
    }
    ASSERT_EQ(truth.size(), size_t(columns));
    int misplaced = 0;
    for (const auto &[column, extremes] : truth) {
        for (const double value : {extremes.first, extremes.second}) {
            const bool found = std::any_of(points.begin(), points.end(), [&](const QPointF &p) {
                return p.y() == value && columnOf(p.x()) == column &&
                       samples.contains(QPointF(p.x(), value));
            });
            misplaced += found ? 0 : 1;
        }
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(points, expectedRead(samples, from, to, columns));
}

// The minute table as append and summarize leave it, row by row against rows written out by
// hand: the first and last time, the extremes and the earliest times of the extremes.
TEST_P(SqlHistoryTest, MinuteRowsHoldTheExtremesAndTheirTimes)
{
    const qint64 b = start / minute;
    ASSERT_TRUE(
        history.append(QStringLiteral("T"), QVector<QPointF>{{double(start + 5000), 2.0},
                                                             {double(start + 1000), 3.0},
                                                             {double(start + 59999), 2.0},
                                                             {double(start + 60000), -1.5}}));
    ASSERT_TRUE(history.append(QStringLiteral("T"), QVector<QPointF>{{double(start + 30000), 7.0},
                                                                     {double(start + 40000), 7.0},
                                                                     {double(start + 4000), 2.0},
                                                                     {double(start - 1), 0.25}}));
    const QStringList expected = {
        QStringLiteral("T %1 %2 %3 0.25 0.25 %2 %2").arg(b - 1).arg(start - 1).arg(start - 1),
        QStringLiteral("T %1 %2 %3 2 7 %4 %5")
            .arg(b)
            .arg(start + 1000)
            .arg(start + 59999)
            .arg(start + 4000)
            .arg(start + 30000),
        QStringLiteral("T %1 %2 %2 -1.5 -1.5 %2 %2").arg(b + 1).arg(start + 60000),
    };
    const auto minuteRows = [&]() {
        QStringList rows;
        QSqlQuery query(agent.database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT tag, b, tmin, tmax, vmin, vmax, tlow, "
                                              "thigh FROM kelvora_history_minute ORDER BY b")));
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < 8; ++i)
                fields.append(query.value(i).toString());
            rows.append(fields.join(QLatin1Char(' ')));
        }
        return rows;
    };
    EXPECT_EQ(minuteRows(), expected);
    ASSERT_TRUE(history.summarize()) << qPrintable(agent.errorString());
    EXPECT_EQ(minuteRows(), expected);
}

// A table of an earlier version, whose minute rows have no times of their extremes: read
// sample by sample, and after create() the columns are there and the rows built again.
TEST_P(SqlHistoryTest, MinuteTableOfAnEarlierVersionStillReads)
{
    QVector<QPointF> samples = flatSamples(start, start + 4 * 3600000LL, 10000, 50);
    samples[700].setY(0);
    samples[701].setY(100);
    ASSERT_TRUE(history.append(QStringLiteral("OLD"), samples));
    ASSERT_TRUE(runSql(agent, {QStringLiteral("DROP TABLE kelvora_history_minute"),
                               QStringLiteral("CREATE TABLE kelvora_history_minute (tag "
                                              "VARCHAR(200) NOT NULL, b BIGINT NOT NULL, tmin "
                                              "BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE "
                                              "PRECISION NOT NULL, vmax DOUBLE PRECISION NOT "
                                              "NULL, PRIMARY KEY (tag, b))"),
                               QStringLiteral("INSERT INTO kelvora_history_minute SELECT tag, t / "
                                              "60000, MIN(t), MAX(t), MIN(value), MAX(value) FROM "
                                              "kelvora_history GROUP BY tag, t / 60000")}));
    const qint64 from = start + 500;
    const qint64 to = start + 4 * 3600000LL - 500;
    const QVector<QPointF> expected = expectedRead(samples, from, to, 100);
    bool ok = false;
    EXPECT_EQ(history.read(QStringLiteral("OLD"), from, to, 100, &ok), expected);
    EXPECT_TRUE(ok) << qPrintable(agent.errorString());
    ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    QSqlQuery query(agent.database());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM kelvora_history_minute WHERE "
                                          "tlow IS NULL OR thigh IS NULL")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
    EXPECT_EQ(history.read(QStringLiteral("OLD"), from, to, 100, &ok), expected);
    EXPECT_TRUE(ok) << qPrintable(agent.errorString());
}

// Column counts: within bounds a read, beyond them a clear error and no allocation.
TEST_P(SqlHistoryTest, ColumnCountIsBounded)
{
    const QVector<QPointF> samples = flatSamples(start, start + 3600000, 1000, 5);
    ASSERT_TRUE(history.append(QStringLiteral("C"), samples));
    const struct
    {
        int columns;
        bool ok;
    } cases[] = {{0, false},
                 {-1, false},
                 {std::numeric_limits<int>::min(), false},
                 {MSqlHistory::maxColumns + 1, false},
                 {std::numeric_limits<int>::max(), false},
                 {1, true},
                 {700, true},
                 {MSqlHistory::maxColumns, true}};
    for (const auto &c : cases) {
        bool ok = !c.ok;
        const QVector<QPointF> points =
            history.read(QStringLiteral("C"), start, start + 3600000, c.columns, &ok);
        EXPECT_EQ(ok, c.ok) << c.columns << ": " << qPrintable(agent.errorString());
        if (!c.ok) {
            EXPECT_TRUE(points.isEmpty());
            EXPECT_TRUE(agent.errorString().contains(QString::number(c.columns)))
                << qPrintable(agent.errorString());
        } else {
            EXPECT_EQ(points, c.columns * 4 >= samples.size()
                                  ? samples
                                  : expectedRead(samples, start, start + 3600000, c.columns));
        }
    }
}

// Ranges at the ends of the 64-bit times: every column is worked out without overflow.
TEST_P(SqlHistoryTest, RangesToTheEndsOfTime)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    QVector<QPointF> samples = flatSamples(start, start + 3 * 3600000LL, 500, 20);
    samples[9000].setY(-3);
    samples[12000].setY(33);
    ASSERT_TRUE(history.append(QStringLiteral("E"), samples));
    const QVector<QPointF> extremes = {samples[9000], samples[12000]};
    const struct
    {
        qint64 from;
        qint64 to;
        int columns;
        QVector<QPointF> points;
    } cases[] = {
        {lowest, highest, 640, extremes},
        {lowest, highest, 1, extremes},
        {lowest, highest, 5000, extremes},
        {0, highest, 640, extremes},
        {lowest, start + 3 * 3600000LL, 640, extremes},
        {lowest, lowest + 1000, 640, {}},
        {highest - 1000, highest, 640, {}},
        {lowest, lowest, 1, {}},
        {highest, highest, 1, {}},
    };
    for (const auto &c : cases) {
        bool ok = false;
        const QVector<QPointF> points =
            history.read(QStringLiteral("E"), c.from, c.to, c.columns, &ok);
        EXPECT_TRUE(ok) << c.from << ".." << c.to << ": " << qPrintable(agent.errorString());
        EXPECT_EQ(points, c.points) << c.from << ".." << c.to;
    }
    bool ok = true;
    EXPECT_TRUE(history.read(QStringLiteral("E"), highest, lowest, 640, &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// Samples whose time is no whole number of milliseconds in the 64-bit range, or whose value is
// NaN, are refused, and none of the call is written.
TEST_P(SqlHistoryTest, AppendRefusesTimesOutsideTheRange)
{
    const double nan = std::nan("");
    const QPointF bad[] = {{nan, 2.0},
                           {std::numeric_limits<double>::infinity(), 2.0},
                           {1e19, 2.0},
                           {-1e19, 2.0},
                           {double(start + 1), nan}};
    for (const QPointF &sample : bad) {
        EXPECT_FALSE(history.append(QStringLiteral("BAD"), {{double(start), 1.0}, sample}));
        EXPECT_TRUE(agent.errorString().contains(QStringLiteral("sample 1")))
            << qPrintable(agent.errorString());
    }
    bool ok = false;
    EXPECT_TRUE(history.read(QStringLiteral("BAD"), 0, start + 1, 10, &ok).isEmpty());
    EXPECT_TRUE(ok);
}

// A per-minute table that a hostile or broken program wrote: each case spoils rows of a
// copy of the table without its constraints (%1 the tag, %2 a minute inside the range, %3
// that minute's first time, %4 the first minute of the range, which begins before it). A
// read leaves out or looks past what does not hold together and gives what the samples say,
// through the library and through kelvora-tool render --history.
struct HostileCase
{
    const char *name;
    QStringList sqlite;
    QStringList postgres; // empty: the same as for SQLite
};

const QString minutes = QStringLiteral("kelvora_history_minute");

const HostileCase hostileCases[] = {
    {"TimesFarOutside",
     {QStringLiteral("UPDATE kelvora_history_minute SET tmin = 1000000000000000, tmax = "
                     "1000000000000001, tlow = 1000000000000000, thigh = 1000000000000001 "
                     "WHERE b = %2")},
     {}},
    {"TimesAtTheStartOfTime",
     {QStringLiteral("UPDATE kelvora_history_minute SET tmin = -9223372036854775808, tlow = "
                     "-9223372036854775808, vmin = -999 WHERE b = %2")},
     {}},
    {"FirstAfterLast",
     {QStringLiteral("UPDATE kelvora_history_minute SET tmin = tmax + 1 WHERE b = %2")},
     {}},
    {"ExtremeInAnotherMinute",
     {QStringLiteral("UPDATE kelvora_history_minute SET tlow = tlow + 60000, vmin = -999 WHERE "
                     "b = %2")},
     {}},
    {"LowAboveHigh",
     {QStringLiteral("UPDATE kelvora_history_minute SET vmin = 1000, vmax = -1000 WHERE b = %2")},
     {}},
    {"Nulls",
     {QStringLiteral("UPDATE kelvora_history_minute SET tmin = NULL, tlow = NULL, vmax = NULL "
                     "WHERE b = %2"),
      QStringLiteral("UPDATE kelvora_history_minute SET thigh = NULL WHERE b = %2 + 1"),
      QStringLiteral("INSERT INTO kelvora_history_minute VALUES (NULL, NULL, NULL, NULL, NULL, "
                     "NULL, NULL, NULL)")},
     {}},
    {"TextTimes",
     {QStringLiteral("UPDATE kelvora_history_minute SET tmin = 'soon', thigh = '%3' WHERE b = "
                     "%2")},
     {QStringLiteral("ALTER TABLE kelvora_history_minute ALTER COLUMN tmin TYPE TEXT, ALTER "
                     "COLUMN thigh TYPE TEXT"),
      QStringLiteral("UPDATE kelvora_history_minute SET tmin = 'soon', thigh = '%3' WHERE b = "
                     "%2")}},
    {"TextValues",
     {QStringLiteral("UPDATE kelvora_history_minute SET vmin = 'low' WHERE b = %2")},
     {QStringLiteral("ALTER TABLE kelvora_history_minute ALTER COLUMN vmin TYPE TEXT"),
      QStringLiteral("UPDATE kelvora_history_minute SET vmin = 'low' WHERE b = %2")}},
    {"NaNValues",
     {QStringLiteral("UPDATE kelvora_history_minute SET vmin = NULL WHERE b = %2")},
     {QStringLiteral("UPDATE kelvora_history_minute SET vmin = 'NaN', vmax = 'NaN' WHERE b = "
                     "%2")}},
    {"RowClaimingAnotherMinute",
     {QStringLiteral("INSERT INTO kelvora_history_minute VALUES ('%1', %2, %3 + 120000, %3 + "
                     "120001, -999, 999, %3 + 120000, %3 + 120001)")},
     {}},
    {"ExtremeBeforeTheRange",
     {QStringLiteral("UPDATE kelvora_history_minute SET tlow = tmin, vmin = -999 WHERE b = %4")},
     {}},
    {"ManyBrokenRows",
     {QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < "
                     "5000) INSERT INTO kelvora_history_minute (tag, b) SELECT '%1', %2 FROM s")},
     {QStringLiteral("INSERT INTO kelvora_history_minute (tag, b) SELECT '%1', %2 FROM "
                     "generate_series(1, 5000)")}},
    {"NoMinuteTable", {QStringLiteral("DROP TABLE kelvora_history_minute")}, {}},
    {"MinuteTableOfAnEarlierVersion",
     {QStringLiteral("ALTER TABLE kelvora_history_minute DROP COLUMN tlow")},
     {}},
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

// On a database file on SQLite, which the tool opens too.
class SqlHistoryHostileTest : public SqlHistoryFixture<std::tuple<Backend, HostileCase>>
{
protected:
    SqlHistoryHostileTest() : SqlHistoryFixture(QStringLiteral("hostile.db")) {}

    // The tool on the database: its exit code and what it wrote to stderr. The password of
    // the test role reaches it through PGPASSWORD, not on its command line.
    int runTool(qint64 from, qint64 to, QString &errors) const;
};

int SqlHistoryHostileTest::runTool(qint64 from, qint64 to, QString &errors) const
{
#ifdef KELVORA_TOOL_PATH
    QString text = connection;
    text.replace(QRegularExpression(QStringLiteral("://kelvora:[^@]*@")),
                 QStringLiteral("://kelvora@"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PGPASSWORD"), PgCluster::fromEnvironment().password());
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KELVORA_TOOL_PATH),
               {QStringLiteral("render"), QStringLiteral(KELVORA_TREND_PATH), QStringLiteral("-o"),
                folder.filePath(QStringLiteral("trend.svg")), QStringLiteral("--size"),
                QStringLiteral("100x100"), QStringLiteral("--history"), text,
                QStringLiteral("--from"), QString::number(from), QStringLiteral("--to"),
                QString::number(to)});
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit) {
        tool.kill();
        tool.waitForFinished();
        errors = QStringLiteral("kelvora-tool did not end by itself within 5 s");
        return -1;
    }
    errors = QString::fromUtf8(tool.readAllStandardError());
    errors.remove(QRegularExpression(QStringLiteral("QStandardPaths: [^\n]*\n")));
    return tool.exitCode();
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    errors = QStringLiteral("kelvora-tool is not part of this build");
    return -1;
#endif
}

TEST_P(SqlHistoryHostileTest, BrokenMinuteRowsAreNotTrusted)
{
    const HostileCase &c = std::get<1>(GetParam());
    const QString tag = QStringLiteral("Drum level");
    // Four hours of ten-second samples, a spike in the spoilt minute; 100 columns of about
    // 144 s, so the minute table serves.
    QVector<QPointF> samples;
    for (int s = 0; s < 1440; ++s)
        samples.append({double(start + s * 10000LL), 50 + 10 * std::sin(s / 50.0)});
    const qint64 b = start / minute + 30;
    samples[180 + 2].setY(90);
    samples[180 + 4].setY(10);
    ASSERT_TRUE(history.append(tag, samples)) << qPrintable(agent.errorString());
    const qint64 from = start + 30000;
    const qint64 to = start + 4 * 3600000LL - 30000;

    ASSERT_TRUE(
        runSql(agent, {QStringLiteral("CREATE TABLE loose AS SELECT * FROM %1").arg(minutes),
                       QStringLiteral("DROP TABLE %1").arg(minutes),
                       QStringLiteral("ALTER TABLE loose RENAME TO %1").arg(minutes)}));
    const QStringList &statements =
        std::get<0>(GetParam()) == Backend::PostgreSQL && !c.postgres.isEmpty() ? c.postgres
                                                                                : c.sqlite;
    for (const QString &statement : statements) {
        QString sql = statement;
        sql.replace(QStringLiteral("%1"), tag)
            .replace(QStringLiteral("%2"), QString::number(b))
            .replace(QStringLiteral("%3"), QString::number(b * minute))
            .replace(QStringLiteral("%4"), QString::number(from / minute));
        ASSERT_TRUE(runSql(agent, {sql}));
    }

    bool ok = false;
    const QVector<QPointF> points = history.read(tag, from, to, 100, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    expectWellFormed(points, from, to, 100);
    EXPECT_EQ(points, expectedRead(samples, from, to, 100));

    QString errors;
    EXPECT_EQ(runTool(from, to, errors), 0) << qPrintable(errors);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors);
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("trend.svg"))).size() > 0);
    EXPECT_EQ(
        runTool(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), errors), 0)
        << qPrintable(errors);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistoryHostileTest, onBothBackends(hostileCases),
                         backendCaseName<HostileCase>);

// A per-minute table of an earlier version, or one an interrupted upgrade left, meets
// create() or append(): the upgrade adds only what is missing, and when the call fails
// (a refused sample, a rebuild that cannot be done) the database is as it was.
struct UpgradeCase
{
    enum Action
    {
        Create,
        Append,
        AppendNaN
    };
    const char *name;
    QStringList columns; // the times of the extremes the hand-made table has
    bool nullSample;     // a sample without a value, which no minute row can hold
    Action action;
    bool succeeds;
};

const UpgradeCase upgradeCases[] = {
    {"HalfUpgradedTableIsCompleted", {QStringLiteral("tlow")}, false, UpgradeCase::Create, true},
    {"HalfUpgradedTableTakesAppends", {QStringLiteral("tlow")}, false, UpgradeCase::Append, true},
    {"OldTableTakesAppends", {}, false, UpgradeCase::Append, true},
    {"RefusedAppendLeavesOldTable", {}, false, UpgradeCase::AppendNaN, false},
    {"RefusedAppendLeavesHalfUpgradedTable",
     {QStringLiteral("thigh")},
     false,
     UpgradeCase::AppendNaN,
     false},
    {"FailedRebuildLeavesOldTable", {}, true, UpgradeCase::Create, false},
};

void PrintTo(const UpgradeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SqlHistoryUpgradeTest : public SqlHistoryFixture<std::tuple<Backend, UpgradeCase>>
{
protected:
    // The columns of both tables and every row of them, as text.
    QStringList snapshot() const;
};

QStringList SqlHistoryUpgradeTest::snapshot() const
{
    QStringList lines;
    QSqlDatabase db = agent.database();
    for (const QString &table :
         {QStringLiteral("kelvora_history"), QStringLiteral("kelvora_history_minute")}) {
        const QSqlRecord record = db.record(table);
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        lines.append(table + QStringLiteral(": ") + names.join(QLatin1Char(',')));
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table)))
            << qPrintable(query.lastError().text());
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i)
                values.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            lines.append(values.join(QLatin1Char(',')));
        }
    }
    return lines;
}

TEST_P(SqlHistoryUpgradeTest, UpgradeIsAllOrNothing)
{
    const UpgradeCase &c = std::get<1>(GetParam());
    const QString tag = QStringLiteral("OLD");
    QVector<QPointF> samples = flatSamples(start, start + 10 * minute, 10000, 50);
    samples[20].setY(90);
    ASSERT_TRUE(history.append(tag, samples)) << qPrintable(agent.errorString());
    QString extraColumns;
    for (const QString &column : c.columns)
        extraColumns += QStringLiteral(", %1 BIGINT").arg(column);
    QStringList statements = {
        QStringLiteral("DROP TABLE kelvora_history_minute"),
        QStringLiteral("CREATE TABLE kelvora_history_minute (tag VARCHAR(200) NOT NULL, b BIGINT "
                       "NOT NULL, tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE "
                       "PRECISION NOT NULL, vmax DOUBLE PRECISION NOT NULL%1, PRIMARY KEY (tag, "
                       "b))")
            .arg(extraColumns),
        QStringLiteral("INSERT INTO kelvora_history_minute (tag, b, tmin, tmax, vmin, vmax) "
                       "SELECT tag, t / 60000, MIN(t), MAX(t), MIN(value), MAX(value) FROM "
                       "kelvora_history GROUP BY tag, t / 60000")};
    if (c.nullSample) {
        statements +=
            {QStringLiteral("CREATE TABLE loose AS SELECT * FROM kelvora_history"),
             QStringLiteral("DROP TABLE kelvora_history"),
             QStringLiteral("CREATE TABLE kelvora_history (tag VARCHAR(200) NOT NULL, "
                            "t BIGINT NOT NULL, value DOUBLE PRECISION)"),
             QStringLiteral("CREATE INDEX kelvora_history_range ON kelvora_history "
                            "(tag, t, value)"),
             QStringLiteral("INSERT INTO kelvora_history SELECT tag, t, value FROM loose"),
             QStringLiteral("DROP TABLE loose"),
             QStringLiteral("INSERT INTO kelvora_history VALUES ('GAP', 0, NULL)")};
    }
    ASSERT_TRUE(runSql(agent, statements));
    const QStringList before = snapshot();

    const QVector<QPointF> more = {{double(start + 20 * minute), 10.0},
                                   {double(start + 20 * minute + 1000), 20.0}};
    QVector<QPointF> refused = more;
    refused.append({double(start + 21 * minute), std::nan("")});
    bool done = false;
    switch (c.action) {
    case UpgradeCase::Create:
        done = history.create();
        break;
    case UpgradeCase::Append:
        done = history.append(tag, more);
        break;
    case UpgradeCase::AppendNaN:
        done = history.append(tag, refused);
        break;
    }
    ASSERT_EQ(done, c.succeeds) << qPrintable(agent.errorString());
    if (!c.succeeds) {
        EXPECT_EQ(snapshot(), before);
        return;
    }
    // Every later call works, and the minute rows hold the times of their extremes.
    ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    ASSERT_TRUE(history.append(tag, QVector<QPointF>{{double(start + 30 * minute), 5.0}}))
        << qPrintable(agent.errorString());
    QSqlQuery query(agent.database());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM kelvora_history_minute WHERE "
                                          "tlow IS NULL OR thigh IS NULL")))
        << qPrintable(query.lastError().text());
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
    if (c.action == UpgradeCase::Append)
        samples += more;
    samples.append({double(start + 30 * minute), 5.0});
    bool ok = false;
    EXPECT_EQ(history.read(tag, start, start + 30 * minute, 1, &ok),
              expectedRead(samples, start, start + 30 * minute, 1));
    EXPECT_TRUE(ok) << qPrintable(agent.errorString());
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistoryUpgradeTest, onBothBackends(upgradeCases),
                         backendCaseName<UpgradeCase>);

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistoryTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             // Becomes part of the test name, so it has to be unique and may hold
                             // only letters, digits and underscores.
                             return std::string(backendName(info.param));
                         });

} // namespace
