// Reads of the history through its levels on both backends, against a reckoning point by
// point: random ranges and column counts over points the test stores itself (negative times,
// ties, several rows at one time, a tail), reads past the retention's start, level rows that
// do not hold together, and the streamed read of every point.
#include "historyfixture.h"
#include "support/sqlbackends.h"

#include <sql/mhistorybatch.h>
#include <sql/mhistorysample.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

void PrintTo(const MHistorySample &sample, std::ostream *os);
void PrintTo(const MHistorySample &sample, std::ostream *os)
{
    *os << "(" << sample.time << ", " << sample.value << ", q" << int(sample.quality) << ")";
}

// Defined with the other history tests.
void PrintTo(const QPointF &point, std::ostream *os);

namespace {

constexpr qint64 minute = 60000;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;
constexpr qint64 units[] = {minute, hour, day};
const char *const levelSuffixes[] = {"_minute", "_hour", "_day"};
const QString table = QStringLiteral("kelvora_history");
const QString tag = QStringLiteral("Tank 7 'level'");

// The column of `t` as the read defines it; the tests' ranges are short enough for 64 bits.
int columnOf(qint64 t, qint64 from, qint64 to, int columns)
{
    return int((t - from) * columns / (to - from + 1));
}

// The first time of column `c`.
qint64 columnStart(int c, qint64 from, qint64 to, int columns)
{
    return from + (qint64(c) * (to - from + 1) + columns - 1) / columns;
}

bool lowerThan(const MHistorySample &a, const MHistorySample &b)
{
    return a.value < b.value || (a.value == b.value && a.time < b.time);
}

bool higherThan(const MHistorySample &a, const MHistorySample &b)
{
    return a.value > b.value || (a.value == b.value && a.time < b.time);
}

// Per column of [from, to] its lowest and highest point (the earliest at a tie), in time
// order, one when they are the same; of several rows of one point the worst quality.
QVector<MHistorySample> expectedExtremes(const std::vector<MHistorySample> &points, qint64 from,
                                         qint64 to, int columns)
{
    struct Bucket
    {
        bool filled = false;
        MHistorySample low;
        MHistorySample high;
    };
    std::vector<Bucket> buckets(static_cast<size_t>(columns));
    for (const MHistorySample &p : points) {
        if (p.time < from || p.time > to)
            continue;
        Bucket &b = buckets[size_t(columnOf(p.time, from, to, columns))];
        if (!b.filled || lowerThan(p, b.low))
            b.low = p;
        if (!b.filled || higherThan(p, b.high))
            b.high = p;
        b.filled = true;
    }
    const auto worst = [&points](MHistorySample s) {
        for (const MHistorySample &p : points) {
            if (p.time == s.time && p.value == s.value && p.quality > s.quality)
                s.quality = p.quality;
        }
        return s;
    };
    QVector<MHistorySample> result;
    for (const Bucket &b : buckets) {
        if (!b.filled)
            continue;
        const bool lowFirst = b.low.time <= b.high.time;
        result.append(worst(lowFirst ? b.low : b.high));
        if (b.low.time != b.high.time || b.low.value != b.high.value)
            result.append(worst(lowFirst ? b.high : b.low));
    }
    return result;
}

QVector<QPointF> pointsOf(const QVector<MHistorySample> &samples)
{
    QVector<QPointF> points;
    for (const MHistorySample &s : samples)
        points.append(QPointF(double(s.time), s.value));
    return points;
}

// What read() gives: every point (time and value order) when the range holds up to four per
// column and begins where the raw rows do, else the extremes.
QVector<QPointF> expectedRead(const std::vector<MHistorySample> &points, qint64 from, qint64 to,
                              int columns, qint64 rawFrom)
{
    std::vector<MHistorySample> inRange;
    for (const MHistorySample &p : points) {
        if (p.time >= from && p.time <= to)
            inRange.push_back(p);
    }
    if (from < rawFrom || inRange.size() > size_t(4 * columns))
        return pointsOf(expectedExtremes(points, from, to, columns));
    std::sort(inRange.begin(), inRange.end(), [](const MHistorySample &a, const MHistorySample &b) {
        return a.time < b.time || (a.time == b.time && a.value < b.value);
    });
    QVector<QPointF> every;
    for (const MHistorySample &p : inRange)
        every.append(QPointF(double(p.time), p.value));
    return every;
}

testing::AssertionResult runSql(const MSqlDataAgent &agent, const QString &statement,
                                const QVariantList &values = {})
{
    QSqlQuery query(agent.database());
    if (values.isEmpty() ? !query.exec(statement) : !query.prepare(statement))
        return testing::AssertionFailure()
               << qPrintable(statement) << ": " << qPrintable(query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!values.isEmpty() && !query.exec())
        return testing::AssertionFailure()
               << qPrintable(statement) << ": " << qPrintable(query.lastError().text());
    return testing::AssertionSuccess();
}

// Stores a history by hand: the rows of the table, the rows of the three levels worked out
// here from those points, and the tail; and checks reads of it against the reckoning.
struct HandStore
{
    const MSqlDataAgent &agent;
    const MSqlHistory &history;

    bool postgres() const { return agent.database().driverName() == QLatin1String("QPSQL"); }
    // The tables a history of this version has, where create() did not make them.
    testing::AssertionResult makeTables() const;
    // Stores `points` as rows of the table and their levels.
    testing::AssertionResult store(const std::vector<MHistorySample> &points) const;
    testing::AssertionResult storeLevel(int level, const std::vector<MHistorySample> &points) const;
    testing::AssertionResult setTail(const MHistorySample &tail) const;
    // Retention by hand: the rows before `cutoff` go, raw_from says so.
    testing::AssertionResult removeRawBefore(qint64 cutoff) const;
    // Checks read() and readExtremes() of [from, to] in `columns` against the reckoning.
    void expectReads(const std::vector<MHistorySample> &points, qint64 from, qint64 to, int columns,
                     qint64 rawFrom = std::numeric_limits<qint64>::min()) const;
};

// A history test on both backends with a hand store.
template <typename Parameter> class HandStoreFixture : public SqlHistoryFixture<Parameter>
{
protected:
    void SetUp() override
    {
        SqlHistoryFixture<Parameter>::SetUp();
        if (this->HasFatalFailure())
            return;
        ASSERT_TRUE(hand.makeTables());
    }

    HandStore hand{this->agent, this->history};
};

using HistoryReadTest = HandStoreFixture<Backend>;

testing::AssertionResult HandStore::makeTables() const
{
    const QString level =
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tag VARCHAR(200) NOT NULL, b BIGINT NOT "
                       "NULL, tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE PRECISION "
                       "NOT NULL, vmax DOUBLE PRECISION NOT NULL, tlow BIGINT, thigh BIGINT, "
                       "PRIMARY KEY (tag, b))");
    for (const QString &statement :
         {level.arg(table + QStringLiteral("_hour")), level.arg(table + QStringLiteral("_day")),
          QStringLiteral("CREATE TABLE IF NOT EXISTS %1_tags (tag TEXT PRIMARY KEY, samples "
                         "BIGINT NOT NULL DEFAULT 0, points BIGINT NOT NULL DEFAULT 0, tail_t "
                         "BIGINT NULL, tail_value DOUBLE PRECISION NULL, tail_quality SMALLINT "
                         "NULL)")
              .arg(table),
          QStringLiteral("CREATE TABLE IF NOT EXISTS %1_meta (name TEXT PRIMARY KEY, value TEXT "
                         "NOT NULL)")
              .arg(table)}) {
        const testing::AssertionResult made = runSql(agent, statement);
        if (!made)
            return made;
    }
    QSqlQuery probe(agent.database());
    if (!probe.exec(QStringLiteral("SELECT quality FROM %1 WHERE 1 = 0").arg(table)))
        return runSql(agent, QStringLiteral("ALTER TABLE %1 ADD COLUMN quality SMALLINT NOT NULL "
                                            "DEFAULT 0")
                                 .arg(table));
    return testing::AssertionSuccess();
}

testing::AssertionResult HandStore::store(const std::vector<MHistorySample> &points) const
{
    QSqlDatabase db = agent.database();
    if (!db.transaction())
        return testing::AssertionFailure() << qPrintable(db.lastError().text());
    for (size_t done = 0; done < points.size(); done += 200) {
        const size_t count = std::min<size_t>(200, points.size() - done);
        QStringList rows;
        QVariantList values;
        for (size_t i = done; i < done + count; ++i) {
            rows.append(QStringLiteral("(?, ?, ?, ?)"));
            values << tag << points[i].time << points[i].value << int(points[i].quality);
        }
        const testing::AssertionResult stored =
            runSql(agent,
                   QStringLiteral("INSERT INTO %1 (tag, t, value, quality) VALUES %2")
                       .arg(table, rows.join(QStringLiteral(", "))),
                   values);
        if (!stored) {
            db.rollback();
            return stored;
        }
    }
    for (int level = 0; level < 3; ++level) {
        const testing::AssertionResult stored = storeLevel(level, points);
        if (!stored) {
            db.rollback();
            return stored;
        }
    }
    if (!db.commit())
        return testing::AssertionFailure() << qPrintable(db.lastError().text());
    return testing::AssertionSuccess();
}

testing::AssertionResult HandStore::storeLevel(int level,
                                               const std::vector<MHistorySample> &points) const
{
    struct Row
    {
        qint64 first = std::numeric_limits<qint64>::max();
        qint64 last = std::numeric_limits<qint64>::min();
        MHistorySample low;
        MHistorySample high;
        bool filled = false;
    };
    std::map<qint64, Row> rows;
    for (const MHistorySample &p : points) {
        Row &row = rows[p.time / units[level]]; // towards zero, as SQL divides
        row.first = std::min(row.first, p.time);
        row.last = std::max(row.last, p.time);
        if (!row.filled || lowerThan(p, row.low))
            row.low = p;
        if (!row.filled || higherThan(p, row.high))
            row.high = p;
        row.filled = true;
    }
    const QString name = table + QLatin1String(levelSuffixes[level]);
    const testing::AssertionResult cleared =
        runSql(agent, QStringLiteral("DELETE FROM %1").arg(name));
    if (!cleared)
        return cleared;
    for (auto row = rows.cbegin(); row != rows.cend();) {
        QStringList groups;
        QVariantList values;
        for (int i = 0; i < 100 && row != rows.cend(); ++i, ++row) {
            const Row &r = row->second;
            groups.append(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"));
            values << tag << row->first << r.first << r.last << r.low.value << r.high.value
                   << r.low.time << r.high.time;
        }
        const testing::AssertionResult stored = runSql(
            agent,
            QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax, tlow, thigh) VALUES %2")
                .arg(name, groups.join(QStringLiteral(", "))),
            values);
        if (!stored)
            return stored;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult HandStore::setTail(const MHistorySample &tail) const
{
    const testing::AssertionResult cleared =
        runSql(agent, QStringLiteral("DELETE FROM %1_tags WHERE tag = ?").arg(table), {tag});
    if (!cleared)
        return cleared;
    return runSql(agent,
                  QStringLiteral("INSERT INTO %1_tags (tag, tail_t, tail_value, tail_quality) "
                                 "VALUES (?, ?, ?, ?)")
                      .arg(table),
                  {tag, tail.time, tail.value, int(tail.quality)});
}

testing::AssertionResult HandStore::removeRawBefore(qint64 cutoff) const
{
    const testing::AssertionResult removed =
        runSql(agent, QStringLiteral("DELETE FROM %1 WHERE t < ?").arg(table), {cutoff});
    if (!removed)
        return removed;
    return runSql(
        agent,
        QStringLiteral("INSERT INTO %1_meta (name, value) VALUES ('raw_from', ?)").arg(table),
        {QString::number(cutoff)});
}

void HandStore::expectReads(const std::vector<MHistorySample> &points, qint64 from, qint64 to,
                            int columns, qint64 rawFrom) const
{
    SCOPED_TRACE(testing::Message()
                 << "from " << from << " to " << to << ", " << columns << " columns");
    bool ok = false;
    const QVector<MHistorySample> extremes = history.readExtremes(tag, from, to, columns, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    EXPECT_EQ(extremes, expectedExtremes(points, from, to, columns));
    const QVector<QPointF> read = history.read(tag, from, to, columns, &ok);
    ASSERT_TRUE(ok) << qPrintable(agent.errorString());
    EXPECT_EQ(read, expectedRead(points, from, to, columns, rawFrom));
}

// Points from `first` on, `count` of them, at random gaps of up to `gap` ms: a random walk
// of few distinct values (ties), sometimes two rows at one time, qualities mixed.
std::vector<MHistorySample> randomPoints(std::mt19937 &random, qint64 first, int count, qint64 gap)
{
    std::vector<MHistorySample> points;
    std::uniform_int_distribution<qint64> step(1, gap);
    std::uniform_int_distribution<int> walk(-2, 2);
    std::uniform_int_distribution<int> percent(0, 99);
    qint64 t = first;
    int level = 0;
    for (int i = 0; i < count; ++i) {
        level += walk(random);
        const auto quality =
            MHistorySample::Quality(percent(random) < 80 ? 0 : percent(random) % 3);
        points.push_back({t, double(level) / 2, quality});
        if (percent(random) < 3)
            points.push_back({t, double(level + walk(random)) / 2, MHistorySample::Good});
        if (percent(random) < 1)
            points.push_back({t + step(random), 1000.0, MHistorySample::Bad}); // a spike
        t += step(random);
    }
    std::sort(points.begin(), points.end(),
              [](const MHistorySample &a, const MHistorySample &b) { return a.time < b.time; });
    return points;
}

// A random range over [first, last] and a column count that makes each level serve.
std::tuple<qint64, qint64, int> randomRead(std::mt19937 &random, qint64 first, qint64 last)
{
    std::uniform_int_distribution<qint64> at(first - hour, last + hour);
    qint64 from = at(random);
    qint64 to = at(random);
    if (to < from)
        std::swap(from, to);
    std::uniform_int_distribution<int> columns(1, 120);
    return {from, to, columns(random)};
}

struct SpanCase
{
    const char *name;
    qint64 first; // the time of the first point
    qint64 gap;   // the longest gap between points
};

const SpanCase spanCases[] = {
    {"TenDaysOfMinutes", 1766534400000, 10 * minute}, // 2025-12-24
    {"AcrossZero", -3 * day - 7777, 10 * minute},     // negative times, unit 0 twice as long
    {"DenseHours", 1766534400000 + 1234, 20000},
};

TEST_P(HistoryReadTest, RandomRangesMatchTheReckoningOnEveryLevel)
{
    for (const SpanCase &c : spanCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runSql(agent, QStringLiteral("DELETE FROM %1").arg(table)));
        std::mt19937 random(20270103);
        const std::vector<MHistorySample> points = randomPoints(random, c.first, 1500, c.gap);
        ASSERT_TRUE(hand.store(points));
        const qint64 last = points.back().time;
        for (int i = 0; i < 25; ++i) {
            const auto [from, to, columns] = randomRead(random, c.first, last);
            hand.expectReads(points, from, to, columns);
            if (HasFatalFailure())
                return;
        }
        // The whole span into a few columns: the day level serves.
        hand.expectReads(points, c.first, last, 3);
        hand.expectReads(points, c.first - 1, last + 1, 1);
    }
}

TEST_P(HistoryReadTest, TheTailIsAPointOfItsTag)
{
    const qint64 first = 1766534400000;
    std::mt19937 random(7);
    std::vector<MHistorySample> points = randomPoints(random, first, 800, 5 * minute);
    ASSERT_TRUE(hand.store(points));
    const MHistorySample tail{points.back().time + 3 * minute, -50.0, MHistorySample::Stale};
    ASSERT_TRUE(hand.setTail(tail));
    std::vector<MHistorySample> withTail = points;
    withTail.push_back(tail);
    const qint64 last = tail.time;
    for (int columns : {1, 7, 40, 500}) {
        hand.expectReads(withTail, first, last, columns);
        hand.expectReads(withTail, last - 2 * day, last + day, columns);
        hand.expectReads(withTail, first, tail.time - 1, columns); // the tail lies outside
    }

    std::vector<MHistorySample> streamed;
    ASSERT_TRUE(history.readPoints(tag, first, last, [&](const MHistorySample &p) {
        streamed.push_back(p);
        return true;
    })) << qPrintable(agent.errorString());
    ASSERT_EQ(streamed.size(), withTail.size());
    EXPECT_EQ(streamed.back(), tail);

    // A tail row that does not hold together is no point.
    ASSERT_TRUE(runSql(agent, QStringLiteral("UPDATE %1_tags SET tail_quality = 7").arg(table)));
    hand.expectReads(points, first, last, 40);
}

// Points written in batches through write(), which keeps the levels and the tail: the reads
// match the reckoning as they do for levels worked out by hand.
TEST_P(HistoryReadTest, WrittenHistoryReadsAsTheReckoning)
{
    const qint64 first = -2 * day + 4321;
    std::mt19937 random(17);
    const std::vector<MHistorySample> points = randomPoints(random, first, 2000, 4 * minute);
    for (size_t done = 0; done < points.size(); done += 700) {
        MHistoryBatch batch;
        batch.addPoints(tag, QVector<MHistorySample>(
                                 points.begin() + qsizetype(done),
                                 points.begin() + qsizetype(std::min(points.size(), done + 700))));
        ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    }
    const MHistorySample tail{points.back().time + minute, 3.25, MHistorySample::Bad};
    MHistoryBatch last;
    last.setTail(tag, tail);
    ASSERT_TRUE(history.write(last)) << qPrintable(agent.errorString());
    std::vector<MHistorySample> withTail = points;
    withTail.push_back(tail);
    for (int i = 0; i < 15; ++i) {
        const auto [from, to, columns] = randomRead(random, first, tail.time);
        hand.expectReads(withTail, from, to, columns);
    }
    hand.expectReads(withTail, first, tail.time, 2);
}

// Points at the ends of time: the units there end with time itself, and the whole 64-bit
// range reads through the day level into one and two columns.
TEST_P(HistoryReadTest, PointsAtTheEndsOfTimeReadThroughTheLevels)
{
    constexpr qint64 earliest = std::numeric_limits<qint64>::min();
    constexpr qint64 latest = std::numeric_limits<qint64>::max();
    ASSERT_TRUE(hand.store({{earliest, 1.0, MHistorySample::Good},
                            {earliest + 5, 7.0, MHistorySample::Good},
                            {-1, -3.0, MHistorySample::Stale},
                            {0, 4.0, MHistorySample::Good},
                            {latest - 2, 9.0, MHistorySample::Good},
                            {latest, -8.0, MHistorySample::Bad}}));
    bool ok = false;
    EXPECT_EQ(history.readExtremes(tag, earliest, latest, 1, &ok),
              (QVector<MHistorySample>{{latest - 2, 9.0, MHistorySample::Good},
                                       {latest, -8.0, MHistorySample::Bad}}));
    EXPECT_TRUE(ok) << qPrintable(agent.errorString());
    // Column 1 begins at 0.
    EXPECT_EQ(history.readExtremes(tag, earliest, latest, 2, &ok),
              (QVector<MHistorySample>{{earliest + 5, 7.0, MHistorySample::Good},
                                       {-1, -3.0, MHistorySample::Stale},
                                       {latest - 2, 9.0, MHistorySample::Good},
                                       {latest, -8.0, MHistorySample::Bad}}));
    EXPECT_TRUE(ok) << qPrintable(agent.errorString());
    EXPECT_EQ(history.read(tag, earliest, latest, 2, &ok).size(), 6); // every point
}

// Retention removed the raw rows before a minute's start: where no minute lies across a column
// start, the levels still give every column's true extremes; elsewhere every point is one that
// was stored, in its own column, and columns after the cut are exact.
TEST_P(HistoryReadTest, ReadsPastRetentionServeTheStoredExtremes)
{
    const qint64 first = 1766534400000;
    std::mt19937 random(11);
    const std::vector<MHistorySample> points = randomPoints(random, first, 1500, 5 * minute);
    ASSERT_TRUE(hand.store(points));
    const qint64 cut = first + 40 * hour + 17 * minute;
    ASSERT_TRUE(hand.removeRawBefore(cut));
    bool ok = false;
    EXPECT_EQ(history.rawFrom(&ok), cut);
    EXPECT_TRUE(ok);
    // The levels keep no quality: where the raw rows are gone, the points come as Good.
    std::vector<MHistorySample> kept = points;
    for (MHistorySample &p : kept) {
        if (p.time < cut)
            p.quality = MHistorySample::Good;
    }
    for (const auto &[from, width, columns] :
         std::vector<std::tuple<qint64, qint64, int>>{{first, minute, 100},
                                                      {first, 3 * minute, 400},
                                                      {first + 13 * minute, 7 * minute, 300},
                                                      {first + 5 * hour, 2 * hour, 30},
                                                      {first, 2 * day, 2},
                                                      {cut - 20 * minute, minute, 40}}) {
        hand.expectReads(kept, from, from + width * columns - 1, columns, cut);
    }

    for (int i = 0; i < 20; ++i) {
        const auto [from, to, columns] = randomRead(random, first, points.back().time);
        SCOPED_TRACE(testing::Message() << "from " << from << " to " << to << ", " << columns);
        const QVector<MHistorySample> got = history.readExtremes(tag, from, to, columns, &ok);
        ASSERT_TRUE(ok) << qPrintable(agent.errorString());
        const QVector<MHistorySample> all = expectedExtremes(kept, from, to, columns);
        std::map<int, int> perColumn;
        for (int p = 0; p < got.size(); ++p) {
            const MHistorySample &s = got.at(p);
            ASSERT_TRUE(s.time >= from && s.time <= to);
            EXPECT_TRUE(p == 0 || got.at(p - 1).time <= s.time);
            EXPECT_LE(++perColumn[columnOf(s.time, from, to, columns)], 2);
            EXPECT_TRUE(std::any_of(
                points.begin(), points.end(),
                [&](const MHistorySample &q) { return q.time == s.time && q.value == s.value; }))
                << "no such point stored: " << s.time;
        }
        const auto afterCut = [&](const MHistorySample &s) {
            return columnStart(columnOf(s.time, from, to, columns), from, to, columns) >= cut;
        };
        QVector<MHistorySample> gotAfter;
        QVector<MHistorySample> allAfter;
        std::copy_if(got.begin(), got.end(), std::back_inserter(gotAfter), afterCut);
        std::copy_if(all.begin(), all.end(), std::back_inserter(allAfter), afterCut);
        EXPECT_EQ(gotAfter, allAfter);
    }

    // The raw rows are gone there: every point comes from the levels, each at its own time.
    std::vector<MHistorySample> streamed;
    ASSERT_TRUE(history.readPoints(tag, first, cut + hour, [&](const MHistorySample &p) {
        streamed.push_back(p);
        return true;
    }));
    EXPECT_TRUE(std::all_of(streamed.begin(), streamed.end(),
                            [cut](const MHistorySample &p) { return p.time >= cut; }));
}

TEST_P(HistoryReadTest, RawFromThatIsNoTimeFailsTheRead)
{
    ASSERT_TRUE(hand.store({{1000, 1.0, MHistorySample::Good}}));
    ASSERT_TRUE(
        runSql(agent, QStringLiteral("INSERT INTO %1_meta (name, value) VALUES ('raw_from', "
                                     "'yesterday')")
                          .arg(table)));
    bool ok = true;
    EXPECT_TRUE(history.read(tag, 0, 2000, 10, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("raw_from")))
        << qPrintable(agent.errorString());
    EXPECT_FALSE(history.readPoints(tag, 0, 2000, [](const MHistorySample &) { return true; }));
}

// Level rows that do not hold together, on the day or the hour level or both: never trusted,
// their units come from finer data and every read stays exact.
struct DamageCase
{
    const char *name;
    QString sqlite; // %1 the level's table
    QString postgres;
};

const DamageCase damageCases[] = {
    {"NullTimeOfTheLowest", QStringLiteral("UPDATE %1 SET tlow = NULL"), {}},
    {"LowestOutsideItsUnit", QStringLiteral("UPDATE %1 SET tlow = tmin - 3 * 86400000"), {}},
    {"HighestAfterTheLastTime", QStringLiteral("UPDATE %1 SET thigh = tmax + 1"), {}},
    {"FirstAfterLast", QStringLiteral("UPDATE %1 SET tmin = tmax + 1"), {}},
    {"LastOutsideItsUnit", QStringLiteral("UPDATE %1 SET tmax = tmax + 3 * 86400000"), {}},
    {"LowestAboveHighest", QStringLiteral("UPDATE %1 SET vmin = vmax + 1"), {}},
    {"TextForAValue", QStringLiteral("UPDATE %1 SET vmin = 'low'"),
     QStringLiteral("ALTER TABLE %1 ALTER COLUMN vmin TYPE TEXT; UPDATE %1 SET vmin = 'low'")},
    {"TextForATime", QStringLiteral("UPDATE %1 SET tlow = 'early'"),
     QStringLiteral("ALTER TABLE %1 ALTER COLUMN tlow TYPE TEXT; UPDATE %1 SET tlow = 'early'")},
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

using HistoryDamageTest = HandStoreFixture<std::tuple<Backend, DamageCase>>;

TEST_P(HistoryDamageTest, DamagedLevelRowsAreNeverTrusted)
{
    const DamageCase &c = std::get<1>(GetParam());
    const qint64 first = 1766534400000 - 5 * day;
    std::mt19937 random(3);
    const std::vector<MHistorySample> points = randomPoints(random, first, 1200, 15 * minute);
    const qint64 last = points.back().time;
    ASSERT_TRUE(hand.store(points));
    const QString statements = hand.postgres() && !c.postgres.isEmpty() ? c.postgres : c.sqlite;
    // The hour level alone, then the day level as well.
    for (int level : {1, 2}) {
        const QString name = table + QLatin1String(levelSuffixes[level]);
        SCOPED_TRACE(testing::Message() << "spoilt up to " << qPrintable(name));
        for (const QString &statement : statements.split(QLatin1Char(';')))
            ASSERT_TRUE(runSql(agent, statement.trimmed().arg(name)));
        std::mt19937 reads(5);
        for (int i = 0; i < 3; ++i) {
            const auto [from, to, columns] = randomRead(reads, first, last);
            hand.expectReads(points, from, to, columns);
        }
        hand.expectReads(points, first, last, 2);
        hand.expectReads(points, first + 7 * hour, last - 5 * hour, 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryDamageTest, onBothBackends(damageCases),
                         backendCaseName<DamageCase>);

// A level row that holds together is believed (the levels are the database's own): one lying
// about its highest value shows where its unit lies within one column of a read that uses
// its level, and only there.
TEST_P(HistoryReadTest, EachReadUsesTheCoarsestLevelThatFitsHalfAColumn)
{
    const qint64 first = 1766534400000;
    std::vector<MHistorySample> points;
    for (int i = 0; i < 8 * 24 * 12; ++i) // eight days of five-minute points
        points.push_back({first + i * 5 * minute, double(i % 7), MHistorySample::Good});
    ASSERT_TRUE(hand.store(points));
    const qint64 b[] = {(first + 30 * minute) / minute, (first + 3 * hour) / hour,
                        (first + 2 * day) / day};
    for (int level = 0; level < 3; ++level) {
        ASSERT_TRUE(runSql(agent,
                           QStringLiteral("UPDATE %1%2 SET vmax = %3, thigh = tlow WHERE b = ?")
                               .arg(table, QLatin1String(levelSuffixes[level]))
                               .arg(100 + level),
                           {b[level]}));
    }
    const qint64 last = first + 8 * day - 1;
    const auto highest = [&](int columns) {
        bool ok = false;
        const QVector<MHistorySample> got = history.readExtremes(tag, first, last, columns, &ok);
        EXPECT_TRUE(ok) << qPrintable(agent.errorString());
        double high = 0;
        for (const MHistorySample &s : got)
            high = std::max(high, s.value);
        return high;
    };
    EXPECT_EQ(highest(4), 102.0);         // two days a column: the day level
    EXPECT_EQ(highest(32), 101.0);        // six hours: the hour level
    EXPECT_EQ(highest(1536), 100.0);      // seven and a half minutes: the minute level
    EXPECT_EQ(highest(8 * 24 * 60), 6.0); // a minute: the points
}

TEST_P(HistoryReadTest, ReadPointsGivesEveryPointInTimeOrderAndStopsWhenAsked)
{
    std::mt19937 random(9);
    std::vector<MHistorySample> points = randomPoints(random, -40 * minute, 600, 10000);
    // One row per time here, so that the order is the time's alone.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const MHistorySample &a, const MHistorySample &b) {
                                 return a.time == b.time;
                             }),
                 points.end());
    ASSERT_TRUE(hand.store(points));
    const qint64 from = points.at(100).time;
    const qint64 to = points.at(500).time;
    std::vector<MHistorySample> streamed;
    ASSERT_TRUE(history.readPoints(tag, from, to, [&](const MHistorySample &p) {
        streamed.push_back(p);
        return true;
    })) << qPrintable(agent.errorString());
    EXPECT_EQ(streamed, std::vector<MHistorySample>(points.begin() + 100, points.begin() + 501));

    int handed = 0;
    EXPECT_TRUE(history.readPoints(tag, from, to, [&](const MHistorySample &) {
        // The agent is busy with this read: another read on it is refused, this one goes on.
        bool ok = true;
        history.read(tag, from, to, 10, &ok);
        EXPECT_FALSE(ok);
        return ++handed < 10;
    }));
    EXPECT_EQ(handed, 10);
    bool ok = false;
    EXPECT_EQ(history.read(tag, from, to, 1000, &ok).size(), 401)
        << qPrintable(agent.errorString());
    EXPECT_TRUE(ok);

    EXPECT_FALSE(history.readPoints(tag, to, from, [](const MHistorySample &) { return true; }));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("does not end before")));
    EXPECT_FALSE(history.readExtremes(tag, from, to, 0, &ok).size());
    EXPECT_FALSE(ok);
}

// The resident memory of this process, in kB (Linux).
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// 100,000 rows, far more than any read keeps: the first point arrives before the rest are
// fetched, and memory does not grow with them.
TEST_P(HistoryReadTest, ReadPointsStreams)
{
    const QString series =
        hand.postgres() ? QStringLiteral("SELECT g FROM generate_series(1, 100000) g")
                        : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 "
                                         "FROM s WHERE g < 100000) SELECT g FROM s");
    ASSERT_TRUE(runSql(agent,
                       QStringLiteral("INSERT INTO %1 (tag, t, value, quality) SELECT ?, g * "
                                      "1000, g % 17, 0 FROM (%2) AS series")
                           .arg(table, series),
                       {tag}));
    const qint64 before = residentKb();
    qint64 atFirst = -1;
    qint64 count = 0;
    qint64 latest = 0;
    bool ordered = true;
    ASSERT_TRUE(history.readPoints(tag, 0, std::numeric_limits<qint64>::max(),
                                   [&](const MHistorySample &p) {
                                       if (count++ == 0)
                                           atFirst = residentKb();
                                       ordered = ordered && p.time > latest;
                                       latest = p.time;
                                       return true;
                                   }))
        << qPrintable(agent.errorString());
    EXPECT_EQ(count, 100000);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(latest, 100000 * 1000LL);
    ASSERT_GT(before, 0);
    EXPECT_LT(atFirst - before, 2048) << "kB more when the first point arrived";
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryReadTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

} // namespace
