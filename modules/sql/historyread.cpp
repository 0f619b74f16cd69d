#include "msqlhistory.h"

#include "history_p.h"
#include "msqldataagent.h"
#include "msqldataagent_p.h"
#include "sqlcolumns_p.h"
#include "sqlrows_p.h"
#include "sqlvalues_p.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace kelvora::sql {

bool integerValue(const QVariant &value, qint64 &out)
{
    switch (value.isNull() ? QMetaType::UnknownType : value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        out = value.toLongLong();
        return true;
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = value.toLongLong();
        return true;
    default:
        return false;
    }
}

bool realValue(const QVariant &value, double &out)
{
    qint64 whole = 0;
    if (integerValue(value, whole)) {
        out = double(whole);
        return true;
    }
    const int type = value.isNull() ? QMetaType::UnknownType : value.userType();
    if (type != QMetaType::Double && type != QMetaType::Float)
        return false;
    out = value.toDouble();
    return !std::isnan(out);
}

bool qualityValue(const QVariant &value, MHistorySample::Quality &quality)
{
    qint64 number = 0;
    if (!integerValue(value, number) || number < MHistorySample::Good ||
        number > MHistorySample::Bad)
        return false;
    quality = MHistorySample::Quality(number);
    return true;
}

namespace {

// Up to this many samples per pixel column a read gives every sample.
constexpr qint64 samplesPerColumn = 4;
// Ranges whose extremes one statement finds (see readRangeExtremes), and windows whose level
// rows one statement reads (see readLevel).
constexpr int rangesPerRead = 400;
constexpr int rangesPerSqliteRead = 16;
// Points whose quality one statement looks up.
constexpr int qualitiesPerRead = 300;

// The summary levels, finest first.
constexpr int levelCount = int(std::size(historyLevels));

// The tables beside the history's own, in the order the catalogue statement names them.
enum TableRole
{
    SamplesTable,
    MinuteTable,
    HourTable,
    DayTable,
    TagsTable,
    MetaTable,
    roleCount
};

// One sample of a range read, from the columns (t, value) of `query`; false for a row that is
// no sample of [from, to].
bool sampleOf(const QSqlQuery &query, qint64 from, qint64 to, qint64 &t, double &value)
{
    return integerValue(query.value(0), t) && t >= from && t <= to &&
           realValue(query.value(1), value);
}

// The pixel columns of a read: [from, to] split into `count` spans whose lengths differ by at
// most a millisecond; column c starts at from + ceil(c * span / count). Offsets from `from`
// are unsigned, so the whole 64-bit range of times works.
class Columns
{
public:
    Columns(qint64 from, qint64 to, int count) : first(from), last(to)
    {
        const quint64 width = quint64(to) - quint64(from); // span - 1
        const quint64 n = quint64(count);
        // span / n and span % n, with span = width + 1 possibly 2^64.
        const quint64 carry = width % n + 1;
        quotient = width / n + carry / n;
        remainder = carry % n;
        starts.reserve(size_t(count));
        for (quint64 c = 0; c < n; ++c)
            starts.push_back(c * quotient + (c * remainder + n - 1) / n);
    }

    int count() const { return int(starts.size()); }
    // The last time of column `c`.
    qint64 lastOf(int c) const
    {
        return c + 1 < count() ? qint64(quint64(first) + starts[size_t(c) + 1] - 1) : last;
    }
    // The length of the shortest column, in milliseconds.
    quint64 shortest() const { return quotient; }
    // The column of `t`, which lies in the range.
    int columnOf(qint64 t) const
    {
        const quint64 offset = quint64(t) - quint64(first);
        return int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    }

private:
    qint64 first;
    qint64 last;
    quint64 quotient = 0;
    quint64 remainder = 0;
    std::vector<quint64> starts;
};

// The lowest and highest sample that fell into one pixel column.
struct Bucket
{
    bool hasLow = false;
    bool hasHigh = false;
    Extreme low;
    Extreme high;

    void addLow(const Extreme &lowest)
    {
        if (!hasLow || lower(lowest, low))
            low = lowest;
        hasLow = true;
    }
    void addHigh(const Extreme &highest)
    {
        if (!hasHigh || higher(highest, high))
            high = highest;
        hasHigh = true;
    }

    // The bucket's points in time order: one when the lowest sample is the highest.
    void appendTo(std::vector<Extreme> &points) const
    {
        if (!hasLow || !hasHigh) {
            if (hasLow || hasHigh)
                points.push_back(hasLow ? low : high);
            return;
        }
        const bool lowFirst = low.t <= high.t;
        const Extreme &a = lowFirst ? low : high;
        const Extreme &b = lowFirst ? high : low;
        points.push_back(a);
        if (b.t != a.t || b.value != a.value)
            points.push_back(b);
    }
};

// The extremes of the read's pixel columns, gathered from samples and from level rows whose
// points lie within one column.
class Buckets
{
public:
    explicit Buckets(const Columns &columns) : columns(columns), buckets(size_t(columns.count())) {}

    void addSample(qint64 t, double value)
    {
        const Extreme sample{t, value};
        Bucket &bucket = buckets[size_t(columns.columnOf(t))];
        bucket.addLow(sample);
        bucket.addHigh(sample);
    }
    // A lowest or highest point of part of a column, placed by its own time.
    void addLow(const Extreme &low) { buckets[size_t(columns.columnOf(low.t))].addLow(low); }
    void addHigh(const Extreme &high) { buckets[size_t(columns.columnOf(high.t))].addHigh(high); }
    const Bucket &at(int column) const { return buckets[size_t(column)]; }
    const Columns &pixelColumns() const { return columns; }
    void clear() { std::fill(buckets.begin(), buckets.end(), Bucket()); }

    // Every column's points, in time order.
    std::vector<Extreme> extremes() const
    {
        std::vector<Extreme> points;
        points.reserve(2 * size_t(columns.count()));
        for (const Bucket &bucket : buckets)
            bucket.appendTo(points);
        return points;
    }

private:
    const Columns &columns;
    std::vector<Bucket> buckets;
};

// A row of a level as read: (b, tmin, tmax, tlow, thigh, vmin, vmax) from column `offset` on.
struct LevelRow
{
    qint64 b = 0;
    qint64 first = 0;
    qint64 last = 0;
    Extreme low;
    Extreme high;
    bool unitValid = false;
    bool timesValid = false; // first <= last, both inside unit b
    bool extremesValid = false;

    // A unit outside [firstUnit, lastUnit] is not valid.
    LevelRow(const QSqlQuery &query, int offset, qint64 unit, qint64 firstUnit, qint64 lastUnit)
    {
        unitValid = integerValue(query.value(offset), b) && b >= firstUnit && b <= lastUnit;
        if (!unitValid)
            return;
        const auto [start, end] = unitSpan(b, unit);
        timesValid = integerValue(query.value(offset + 1), first) &&
                     integerValue(query.value(offset + 2), last) && start <= first &&
                     first <= last && last <= end;
        extremesValid = timesValid && integerValue(query.value(offset + 3), low.t) &&
                        integerValue(query.value(offset + 4), high.t) &&
                        realValue(query.value(offset + 5), low.value) &&
                        realValue(query.value(offset + 6), high.value) &&
                        std::isfinite(low.value) && std::isfinite(high.value) &&
                        low.value <= high.value && first <= low.t && low.t <= last &&
                        first <= high.t && high.t <= last;
    }
};

// A stretch of the range that a level reads, or at last the points: the whole range at
// first, then the parts of units that a coarser level does not give whole (they lie across a
// column start or an end of the range, or their row does not hold together), each within one
// column. What the unit's row says of its extremes, when it holds together, places them and
// bounds what the rest of the unit can hold; `needsLow` and `needsHigh` say which extremes of
// the stretch can still change its column.
struct Window
{
    qint64 first = 0;
    qint64 last = 0;
    bool extremesValid = false;
    Extreme low;
    Extreme high;
    bool needsLow = true;
    bool needsHigh = true;

    bool holds(const Extreme &e) const { return e.t >= first && e.t <= last; }
    bool knowsLow() const { return extremesValid && holds(low); }
    bool knowsHigh() const { return extremesValid && holds(high); }
};

// The unit of `t` in a level of `unit` milliseconds; as SQL divides, towards zero.
qint64 unitOf(qint64 t, qint64 unit)
{
    return t / unit;
}

// Takes `row` of a level for `window`: its extremes when its points lie within the window in
// one column, else its stretch within the window, split at the column starts, to `finer`;
// false when `finer` would grow past `limit`.
bool takeRow(const LevelRow &row, const Window &window, qint64 unit, Buckets &buckets,
             std::vector<Window> &finer, size_t limit)
{
    const Columns &columns = buckets.pixelColumns();
    auto [first, last] =
        row.timesValid ? std::make_pair(row.first, row.last) : unitSpan(row.b, unit);
    first = std::max(first, window.first);
    last = std::min(last, window.last);
    if (first > last)
        return true;
    if (row.extremesValid && first == row.first && last == row.last &&
        columns.columnOf(first) == columns.columnOf(last)) {
        buckets.addLow(row.low);
        buckets.addHigh(row.high);
        return true;
    }
    for (int c = columns.columnOf(first);; ++c) {
        if (finer.size() >= limit)
            return false;
        const qint64 end = std::min(last, columns.lastOf(c));
        finer.push_back(
            {first, end, row.extremesValid, row.low, row.high, window.needsLow, window.needsHigh});
        if (end == last)
            return true;
        first = end + 1;
    }
}

// The extremes the rows of `parts` know go to their columns first; of the parts, those stay
// whose other extremes can still change their column: a part whose lowest value its unit
// bounds above the column's lowest so far cannot give the column's lowest.
std::vector<Window> openParts(const std::vector<Window> &parts, Buckets &buckets)
{
    for (const Window &part : parts) {
        if (part.knowsLow())
            buckets.addLow(part.low);
        if (part.knowsHigh())
            buckets.addHigh(part.high);
    }
    std::vector<Window> open;
    for (Window part : parts) {
        const Bucket &bucket = buckets.at(buckets.pixelColumns().columnOf(part.first));
        const bool bounded = part.extremesValid;
        part.needsLow = part.needsLow && !part.knowsLow() &&
                        !(bounded && bucket.hasLow && part.low.value > bucket.low.value);
        part.needsHigh = part.needsHigh && !part.knowsHigh() &&
                         !(bounded && bucket.hasHigh && part.high.value < bucket.high.value);
        if (part.needsLow || part.needsHigh)
            open.push_back(part);
    }
    return open;
}

// The statement that gives the rows of a level table (quoted) for `count` windows, each row
// led by its window's number. PostgreSQL: the windows (number, first and last unit), then the
// tag once. SQLite: for each window its number, the tag and its units.
QString levelRowsStatement(bool postgres, const QString &table, int count)
{
    const QString columns = QStringLiteral("b, tmin, tmax, tlow, thigh, vmin, vmax");
    if (postgres) {
        const QString windows = placeholders(
            count, QStringLiteral("(CAST(? AS INTEGER), CAST(? AS BIGINT), CAST(? AS BIGINT))"));
        // A lateral join, so that each window is a range of the primary key's index.
        return QStringLiteral("WITH w(i, lo, hi) AS (VALUES %1) SELECT w.i, m.* FROM w CROSS JOIN "
                              "LATERAL (SELECT %2 FROM %3 WHERE tag = ? AND b >= w.lo AND b <= "
                              "w.hi) m")
            .arg(windows, columns, table);
    }
    const QString one = QStringLiteral("SELECT ?, %1 FROM %2 WHERE tag = ? AND b >= ? AND b <= ?")
                            .arg(columns, table);
    QStringList windows;
    windows.reserve(count);
    for (int i = 0; i < count; ++i)
        windows.append(one);
    return windows.join(QStringLiteral(" UNION ALL "));
}

// Feeds the rows (t, value) of `query` that are samples of [from, to] into `buckets`.
void takeSamples(QSqlQuery &query, qint64 from, qint64 to, Buckets &buckets)
{
    qint64 t = 0;
    double value = 0;
    while (query.next()) {
        if (sampleOf(query, from, to, t, value))
            buckets.addSample(t, value);
    }
}

// Reads every sample of `tag` from [from, to] into `buckets`.
bool readAllSamples(QSqlQuery &query, const QString &table, const QString &tag, qint64 from,
                    qint64 to, Buckets &buckets)
{
    if (!execPrepared(query,
                      QStringLiteral("SELECT t, value FROM %1 WHERE tag = ? AND t >= ? AND t <= ?")
                          .arg(table),
                      {tag, from, to}))
        return false;
    takeSamples(query, from, to, buckets);
    return true;
}

// The statement that gives the lowest (or with `highest` the highest) sample of each of
// `count` ranges, the earliest one where the value repeats, from the index alone; a value that
// is no number does not count. PostgreSQL: the ranges' bounds, then the tag once, for a
// lateral join. SQLite: the tag and the bounds of each range in turn, for one aggregate a
// range; SQLite takes a bare column of a query with a single min() or max() from the row that
// holds it, the first such row of the index's time order. A value stored as text sorts above
// every number there, and a NaN cannot be stored as a number.
QString rangeExtremesStatement(bool postgres, const QString &table, int count, bool highest)
{
    if (postgres) {
        const QString ranges =
            placeholders(count, QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT))"));
        return QStringLiteral("WITH r(lo, hi) AS (VALUES %1) SELECT s.t, s.value FROM r CROSS "
                              "JOIN LATERAL (SELECT t, value FROM %2 WHERE tag = ? AND t >= r.lo "
                              "AND t <= r.hi AND value <> 'NaN' ORDER BY value%3, t LIMIT 1) s")
            .arg(ranges, table, highest ? QStringLiteral(" DESC") : QString());
    }
    const QString one = QStringLiteral("SELECT t, %2(value) FROM %1 WHERE tag = ? AND t >= ? AND "
                                       "t <= ? AND value <= 9e999")
                            .arg(table, highest ? QStringLiteral("MAX") : QStringLiteral("MIN"));
    QStringList ranges;
    ranges.reserve(count);
    for (int i = 0; i < count; ++i)
        ranges.append(one);
    return ranges.join(QStringLiteral(" UNION ALL "));
}

// Reads the lowest (or with `highest` the highest) sample of `tag` in each of `ranges` into
// `buckets`, many ranges per statement. Qt's SQLite driver spends time on every bound value
// that grows with their number, so SQLite gets fewer ranges per statement.
bool readRangeExtremes(QSqlQuery &query, bool postgres, const QString &table, const QString &tag,
                       qint64 from, qint64 to, const std::vector<std::pair<qint64, qint64>> &ranges,
                       bool highest, Buckets &buckets)
{
    const size_t perStatement = size_t(postgres ? rangesPerRead : rangesPerSqliteRead);
    size_t prepared = 0;
    for (size_t done = 0; done < ranges.size();) {
        const size_t count = std::min(ranges.size() - done, perStatement);
        if (count != prepared &&
            !query.prepare(rangeExtremesStatement(postgres, table, int(count), highest)))
            return false;
        prepared = count;
        int place = 0;
        for (size_t i = done; i < done + count; ++i) {
            if (!postgres)
                query.bindValue(place++, tag);
            query.bindValue(place++, ranges.at(i).first);
            query.bindValue(place++, ranges.at(i).second);
        }
        if (postgres)
            query.bindValue(place, tag);
        if (!query.exec())
            return false;
        takeSamples(query, from, to, buckets);
        done += count;
    }
    return true;
}

} // namespace

// What a read of the history found out about the tables before it reads: their quoted names,
// which of them there are (a level serves when it has the times of its extremes), where the
// raw rows begin, and a statement for the tails that the reads of many tags share.
struct ReadSetup
{
    bool postgres = false;
    QString names[roleCount];
    bool present[roleCount] = {};
    bool hasQuality = false;
    bool hasTails = false;
    qint64 rawFrom = std::numeric_limits<qint64>::min();
    // Made by the first read of a tail.
    std::unique_ptr<QSqlQuery> tailQuery;

    const QString &samples() const { return names[SamplesTable]; }
    bool levelServes(int level) const { return present[MinuteTable + level]; }
    const QString &levelTable(int level) const { return names[MinuteTable + level]; }
};

namespace {

// Reads the rows of `level` for `windows` into `buckets` and the parts it does not give whole
// into `finer`; `tooMany` when these would pass `limit`. False when a statement fails.
bool readLevel(QSqlQuery &query, const ReadSetup &setup, int level, const QString &tag,
               const std::vector<Window> &windows, Buckets &buckets, std::vector<Window> &finer,
               size_t limit, bool &tooMany)
{
    const qint64 unit = historyLevels[level].unit;
    const size_t perStatement = size_t(setup.postgres ? rangesPerRead : rangesPerSqliteRead);
    size_t prepared = 0;
    for (size_t done = 0; done < windows.size();) {
        const size_t count = std::min(windows.size() - done, perStatement);
        if (count != prepared &&
            !query.prepare(levelRowsStatement(setup.postgres, setup.levelTable(level), int(count))))
            return false;
        prepared = count;
        int place = 0;
        for (size_t i = 0; i < count; ++i) {
            const Window &window = windows.at(done + i);
            query.bindValue(place++, int(i));
            if (!setup.postgres)
                query.bindValue(place++, tag);
            query.bindValue(place++, unitOf(window.first, unit));
            query.bindValue(place++, unitOf(window.last, unit));
        }
        if (setup.postgres)
            query.bindValue(place, tag);
        if (!query.exec())
            return false;
        while (query.next()) {
            qint64 i = 0;
            if (!integerValue(query.value(0), i) || i < 0 || i >= qint64(count))
                continue;
            const Window &window = windows.at(done + size_t(i));
            const LevelRow row(query, 1, unit, unitOf(window.first, unit),
                               unitOf(window.last, unit));
            if (row.unitValid && !takeRow(row, window, unit, buckets, finer, limit)) {
                tooMany = true;
                return true;
            }
        }
        done += count;
    }
    return true;
}

// The level a read into `columns` starts from: the coarsest of those the database has whose
// unit is at most half the shortest column; -1 for the points. A range that begins before
// the raw rows do starts from a level in any case: only the levels know that time.
int startLevel(const ReadSetup &setup, const Columns &columns, qint64 from)
{
    for (int level = levelCount - 1; level >= 0; --level) {
        if (setup.levelServes(level) &&
            columns.shortest() >= quint64(2 * historyLevels[level].unit))
            return level;
    }
    for (int level = 0; from < setup.rawFrom && level < levelCount; ++level) {
        if (setup.levelServes(level))
            return level;
    }
    return -1;
}

// The extremes of the parts that the finest level leaves open, from the points; there are
// none before the raw rows begin.
bool readPointParts(QSqlQuery &query, const ReadSetup &setup, const QString &tag, qint64 from,
                    qint64 to, const std::vector<Window> &parts, Buckets &buckets)
{
    std::vector<std::pair<qint64, qint64>> lows;
    std::vector<std::pair<qint64, qint64>> highs;
    for (const Window &part : parts) {
        const qint64 first = std::max(part.first, setup.rawFrom);
        if (first > part.last)
            continue;
        if (part.needsLow)
            lows.emplace_back(first, part.last);
        if (part.needsHigh)
            highs.emplace_back(first, part.last);
    }
    return readRangeExtremes(query, setup.postgres, setup.samples(), tag, from, to, lows, false,
                             buckets) &&
           readRangeExtremes(query, setup.postgres, setup.samples(), tag, from, to, highs, true,
                             buckets);
}

// The extremes of each pixel column of [from, to]: from the coarsest level that serves down
// through the finer ones to the points, or from every point when no level serves. Where a
// level gives more parts than a read of its columns can hold (a table of broken rows), the
// read starts again from the next finer level. False when a statement fails.
bool readColumns(QSqlQuery &query, const ReadSetup &setup, const QString &tag, qint64 from,
                 qint64 to, Buckets &buckets)
{
    const Columns &columns = buckets.pixelColumns();
    const size_t limit = 4 * size_t(columns.count()) + 64;
    for (int start = startLevel(setup, columns, from); start >= 0;) {
        Window whole;
        whole.first = from;
        whole.last = to;
        std::vector<Window> windows = {whole};
        int failedLevel = -1;
        for (int level = start; level >= 0 && failedLevel < 0; --level) {
            if (!setup.levelServes(level))
                continue;
            std::vector<Window> finer;
            bool tooMany = false;
            if (!readLevel(query, setup, level, tag, windows, buckets, finer, limit, tooMany))
                return false;
            if (tooMany)
                failedLevel = level;
            windows = openParts(finer, buckets);
        }
        if (failedLevel < 0)
            return readPointParts(query, setup, tag, from, to, windows, buckets);
        buckets.clear();
        start = failedLevel - 1;
    }
    return readAllSamples(query, setup.samples(), tag, std::max(from, setup.rawFrom), to, buckets);
}

// The catalogue statement that names the columns of each of the history's tables: rows
// (role, column name).
QString tableColumnsStatement(bool postgres)
{
    QStringList tables;
    for (int role = 0; role < roleCount; ++role) {
        tables.append(postgres
                          ? QStringLiteral("(%1, CAST(to_regclass(?) AS oid))").arg(role)
                          : QStringLiteral("SELECT %1, name FROM pragma_table_info(?)").arg(role));
    }
    if (!postgres)
        return tables.join(QStringLiteral(" UNION ALL "));
    return QStringLiteral("SELECT r.role, a.attname FROM (VALUES %1) r(role, id) JOIN "
                          "pg_attribute a ON a.attrelid = r.id WHERE a.attnum > 0 AND NOT "
                          "a.attisdropped")
        .arg(tables.join(QStringLiteral(", ")));
}

// The qualities of `points` (time order) from the rows of the table: of several rows of one
// point, the worst; a point the table does not hold (its raw rows are gone) stays Good.
bool lookUpQualities(QSqlQuery &query, const ReadSetup &setup, const QString &tag,
                     QVector<MHistorySample> &points, std::vector<bool> &found)
{
    int prepared = 0;
    for (int done = 0; done < int(points.size());) {
        const int count = std::min(int(points.size()) - done, qualitiesPerRead);
        if (count != prepared &&
            !query.prepare(QStringLiteral("SELECT t, value, quality FROM %1 WHERE tag = ? AND t "
                                          "IN (%2)")
                               .arg(setup.samples(), placeholders(count, QStringLiteral("?")))))
            return false;
        prepared = count;
        query.bindValue(0, tag);
        for (int i = 0; i < count; ++i)
            query.bindValue(i + 1, points.at(done + i).time);
        if (!query.exec())
            return false;
        const auto first = points.begin() + done;
        const auto last = first + count;
        while (query.next()) {
            qint64 t = 0;
            double value = 0;
            MHistorySample::Quality quality = MHistorySample::Good;
            if (!integerValue(query.value(0), t) || !realValue(query.value(1), value) ||
                !qualityValue(query.value(2), quality))
                continue;
            const auto [from, to] = std::equal_range(
                first, last, MHistorySample{t, 0, MHistorySample::Good},
                [](const MHistorySample &a, const MHistorySample &b) { return a.time < b.time; });
            for (auto point = from; point != to; ++point) {
                const size_t index = size_t(point - points.begin());
                if (point->value != value || (found[index] && point->quality >= quality))
                    continue;
                point->quality = quality;
                found[index] = true;
            }
        }
        done += count;
    }
    return true;
}

// The tail of `tag` (setup.tailQuery, prepared once for the reads of many tags): `found` when
// there is one in [from, to] whose row holds together. False when the statement fails.
bool readTail(const QSqlDatabase &db, ReadSetup &setup, const QString &tag, qint64 from, qint64 to,
              MHistorySample &tail, bool &found)
{
    found = false;
    if (!setup.hasTails)
        return true;
    if (!setup.tailQuery) {
        setup.tailQuery = std::make_unique<QSqlQuery>(db);
        setup.tailQuery->setForwardOnly(true);
        if (!setup.tailQuery->prepare(
                QStringLiteral("SELECT tail_t, tail_value, tail_quality FROM %1 WHERE tag = ?")
                    .arg(setup.names[TagsTable])))
            return false;
    }
    QSqlQuery &query = *setup.tailQuery;
    query.bindValue(0, tag);
    if (!query.exec())
        return false;
    if (query.next()) {
        found = integerValue(query.value(0), tail.time) && tail.time >= from && tail.time <= to &&
                realValue(query.value(1), tail.value) && std::isfinite(tail.value) &&
                qualityValue(query.value(2), tail.quality);
    }
    query.finish();
    return true;
}

// The transaction of a read of many statements, so that they see the database at one moment
// (on SQLite they hold one shared lock until the last is done); only reads run in it, so it
// ends with a rollback. PostgreSQL compiles no statement of it (jit off): a read's statements
// are short, and the planner, which cannot know how few rows each range of a level holds,
// would spend more on compiling than the read takes.
class ReadTransaction
{
public:
    explicit ReadTransaction(QSqlDatabase database) : db(std::move(database))
    {
        open = db.transaction();
        if (open && isPostgres(db)) {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SET LOCAL jit = off"))) {
                abandonTransaction(db);
                open = db.transaction();
            }
        }
    }
    ~ReadTransaction()
    {
        if (open)
            abandonTransaction(db);
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    QSqlDatabase db;
    bool open = false;
};

// Reads every point of the range and the tail (when not null and in the range) into `points`
// when they are up to `limit`; `more` says when there are more, which the database finds out
// by skipping that many rows.
bool readEvery(QSqlQuery &query, const ReadSetup &setup, const QString &tag, qint64 from, qint64 to,
               int limit, const MHistorySample *tail, QVector<QPointF> &points, bool &more)
{
    const int rows = tail ? limit - 1 : limit;
    if (!execPrepared(query,
                      QStringLiteral("SELECT t FROM %1 WHERE tag = ? AND t >= ? AND t <= ? "
                                     "ORDER BY t LIMIT 1 OFFSET %2")
                          .arg(setup.samples())
                          .arg(rows),
                      {tag, from, to}))
        return false;
    more = query.next();
    if (more)
        return true;
    if (!execPrepared(query,
                      QStringLiteral("SELECT t, value FROM %1 WHERE tag = ? AND t >= ? AND "
                                     "t <= ? ORDER BY t, value LIMIT %2")
                          .arg(setup.samples())
                          .arg(rows),
                      {tag, from, to}))
        return false;
    qint64 t = 0;
    double value = 0;
    while (points.size() < rows && query.next()) {
        if (sampleOf(query, from, to, t, value))
            points.append(QPointF(double(t), value));
    }
    if (tail) {
        const QPointF point(double(tail->time), tail->value);
        const auto at =
            std::upper_bound(points.begin(), points.end(), point,
                             [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
        points.insert(at, point);
    }
    return true;
}

// `text` as a string literal of the database's SQL (PostgreSQL: whatever its setting of
// standard strings), for a statement that cannot take bound values.
QString stringLiteral(bool postgres, QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    if (!postgres)
        return QStringLiteral("'%1'").arg(text);
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QStringLiteral("E'%1'").arg(text);
}

// While it lives, the agent refuses other reads, as inside a row handler of readRows.
class ReadingRows
{
public:
    explicit ReadingRows(DataAgentPrivate &agent) : agent(agent) { agent.readingRows = true; }
    ~ReadingRows() { agent.readingRows = false; }
    ReadingRows(const ReadingRows &) = delete;
    ReadingRows &operator=(const ReadingRows &) = delete;

private:
    DataAgentPrivate &agent;
};

} // namespace
} // namespace kelvora::sql

using namespace kelvora::sql;

// The error of a history read of `tag` whose `query` failed: false, the reason in the agent.
bool HistoryPrivate::readFailed(const QString &tag, const QSqlQuery &query) const
{
    return fail(QStringLiteral("reading the history of '%1' failed: %2")
                    .arg(tag, query.lastError().text()));
}

QVector<QPointF> MSqlHistory::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                   bool *ok) const
{
    return d->read(tag, fromMs, toMs, columns, ok);
}

QVector<QVector<QPointF>> MSqlHistory::read(const QStringList &tags, qint64 fromMs, qint64 toMs,
                                            int columns, bool *ok) const
{
    return d->read(tags, fromMs, toMs, columns, ok);
}

QVector<MHistorySample> MSqlHistory::readExtremes(const QString &tag, qint64 fromMs, qint64 toMs,
                                                  int columns, bool *ok) const
{
    return d->readExtremes(tag, fromMs, toMs, columns, ok);
}

bool MSqlHistory::readPoints(const QString &tag, qint64 fromMs, qint64 toMs,
                             const PointHandler &onPoint) const
{
    return d->readPoints(tag, fromMs, toMs, onPoint);
}

QVector<QPointF> HistoryPrivate::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                      bool *ok) const
{
    QVector<QPointF> points;
    bool done = checkRead(fromMs, toMs, columns) && connectForRead();
    if (done) {
        ReadTransaction transaction(agent.database());
        ReadSetup setup;
        done = prepareRead(setup) && readCurve(setup, tag, fromMs, toMs, columns, points);
    }
    if (!done)
        points.clear();
    if (ok)
        *ok = done;
    return points;
}

QVector<QVector<QPointF>> HistoryPrivate::read(const QStringList &tags, qint64 fromMs, qint64 toMs,
                                               int columns, bool *ok) const
{
    QVector<QVector<QPointF>> curves;
    bool done = checkRead(fromMs, toMs, columns) && connectForRead();
    if (done) {
        ReadTransaction transaction(agent.database());
        ReadSetup setup;
        done = prepareRead(setup);
        curves.reserve(tags.size());
        for (int i = 0; done && i < tags.size(); ++i) {
            QVector<QPointF> points;
            done = readCurve(setup, tags.at(i), fromMs, toMs, columns, points);
            curves.append(points);
        }
    }
    if (!done)
        curves.clear();
    if (ok)
        *ok = done;
    return curves;
}

QVector<MHistorySample> HistoryPrivate::readExtremes(const QString &tag, qint64 fromMs, qint64 toMs,
                                                     int columns, bool *ok) const
{
    QVector<MHistorySample> points;
    bool done = checkRead(fromMs, toMs, columns) && connectForRead();
    if (done) {
        ReadTransaction transaction(agent.database());
        ReadSetup setup;
        done = prepareRead(setup) && readColumnSamples(setup, tag, fromMs, toMs, columns, points);
    }
    if (!done)
        points.clear();
    if (ok)
        *ok = done;
    return points;
}

bool HistoryPrivate::readPoints(const QString &tag, qint64 fromMs, qint64 toMs,
                                const MSqlHistory::PointHandler &onPoint) const
{
    if (toMs < fromMs) {
        return fail(QStringLiteral("a history read needs a range that does not end before "
                                   "it starts (%1 to %2)")
                        .arg(fromMs)
                        .arg(toMs));
    }
    ReadSetup setup;
    return connectForRead() && prepareRead(setup) &&
           streamPoints(setup, tag, fromMs, toMs, onPoint);
}

// Whether the agent can read now: connected, and not inside a row handler of its readRows
// (or of readPoints), whose read another would end.
bool HistoryPrivate::connectForRead() const
{
    return DataAgentPrivate::get(agent).checkNotReadingRows(QStringLiteral("a history read")) &&
           ensureConnected();
}

// Whether `columns` and the range make a read; otherwise the agent's error says why.
bool HistoryPrivate::checkRead(qint64 fromMs, qint64 toMs, int columns) const
{
    if (columns < 1 || columns > MSqlHistory::maxColumns) {
        return fail(QStringLiteral("a history read takes 1 to %1 pixel columns, not %2")
                        .arg(MSqlHistory::maxColumns)
                        .arg(columns));
    }
    if (toMs < fromMs) {
        return fail(QStringLiteral("a history read needs a range that does not end before "
                                   "it starts (%1 to %2)")
                        .arg(fromMs)
                        .arg(toMs));
    }
    return true;
}

// Finds out which of the history's tables there are, with one catalogue statement, and where
// the raw rows begin. False, with the agent's error, when the history table is missing or a
// statement fails.
bool HistoryPrivate::prepareRead(ReadSetup &setup) const
{
    QSqlDatabase db = agent.database();
    setup.postgres = isPostgres(db);
    static const char *const suffixes[roleCount] = {"",     "_minute", "_hour",
                                                    "_day", "_tags",   "_meta"};
    QVariantList names;
    for (int role = 0; role < roleCount; ++role) {
        const QString name = tableName + QLatin1String(suffixes[role]);
        setup.names[role] = quotedName(db, name);
        names.append(setup.postgres ? setup.names[role] : name);
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execPrepared(query, tableColumnsStatement(setup.postgres), names)) {
        return fail(QStringLiteral("cannot read the tables of the history '%1': %2")
                        .arg(tableName, query.lastError().text()));
    }
    QStringList columns[roleCount];
    while (query.next()) {
        qint64 role = 0;
        if (integerValue(query.value(0), role) && role >= 0 && role < roleCount &&
            query.value(1).userType() == QMetaType::QString)
            columns[role].append(query.value(1).toString());
    }
    if (columns[SamplesTable].isEmpty()) {
        return fail(
            QStringLiteral("the database has no history table '%1' (see MSqlHistory::create)")
                .arg(tableName));
    }
    const auto has = [&columns](int role, const QStringList &names) {
        return std::all_of(names.begin(), names.end(),
                           [&](const QString &name) { return columns[role].contains(name); });
    };
    setup.hasQuality = has(SamplesTable, {QStringLiteral("quality")});
    for (int role = MinuteTable; role <= DayTable; ++role)
        setup.present[role] = has(role, {QStringLiteral("tlow"), QStringLiteral("thigh")});
    setup.hasTails = has(TagsTable, {QStringLiteral("tag"), QStringLiteral("tail_t"),
                                     QStringLiteral("tail_value"), QStringLiteral("tail_quality")});
    QString error;
    bool retained = false;
    qint64 rawFrom = 0;
    if (has(MetaTable, {QStringLiteral("name"), QStringLiteral("value")}) &&
        !readRawFrom(db, retained, rawFrom, error)) {
        return fail(QStringLiteral("reading the history '%1' failed: %2").arg(tableName, error));
    }
    if (retained)
        setup.rawFrom = rawFrom;
    return true;
}

// The points of `tag` over a checked range for `columns`: every point, or each column's
// extremes. A range that begins before the raw rows do is read per column: only the levels
// know that time.
bool HistoryPrivate::readCurve(ReadSetup &setup, const QString &tag, qint64 fromMs, qint64 toMs,
                               int columns, QVector<QPointF> &points) const
{
    MHistorySample tail;
    bool hasTail = false;
    if (!readTail(agent.database(), setup, tag, fromMs, toMs, tail, hasTail))
        return readFailed(tag, *setup.tailQuery);
    QSqlQuery query(agent.database());
    query.setForwardOnly(true);
    if (fromMs >= setup.rawFrom) {
        bool more = false;
        if (!readEvery(query, setup, tag, fromMs, toMs, int(columns * samplesPerColumn),
                       hasTail ? &tail : nullptr, points, more))
            return readFailed(tag, query);
        if (!more)
            return true;
    }
    const Columns pixels(fromMs, toMs, columns);
    Buckets buckets(pixels);
    if (!readColumns(query, setup, tag, fromMs, toMs, buckets))
        return readFailed(tag, query);
    if (hasTail)
        buckets.addSample(tail.time, tail.value);
    const std::vector<Extreme> extremes = buckets.extremes();
    points.reserve(int(extremes.size()));
    for (const Extreme &e : extremes)
        points.append(QPointF(double(e.t), e.value));
    return true;
}

// Each column's extremes of `tag` over a checked range, with their qualities.
bool HistoryPrivate::readColumnSamples(ReadSetup &setup, const QString &tag, qint64 fromMs,
                                       qint64 toMs, int columns,
                                       QVector<MHistorySample> &points) const
{
    MHistorySample tail;
    bool hasTail = false;
    if (!readTail(agent.database(), setup, tag, fromMs, toMs, tail, hasTail))
        return readFailed(tag, *setup.tailQuery);
    const Columns pixels(fromMs, toMs, columns);
    Buckets buckets(pixels);
    QSqlQuery query(agent.database());
    query.setForwardOnly(true);
    if (!readColumns(query, setup, tag, fromMs, toMs, buckets))
        return readFailed(tag, query);
    if (hasTail)
        buckets.addSample(tail.time, tail.value);
    for (const Extreme &e : buckets.extremes()) {
        const bool isTail = hasTail && e.t == tail.time && e.value == tail.value;
        points.append({e.t, e.value, isTail ? tail.quality : MHistorySample::Good});
    }
    std::vector<bool> found(size_t(points.size()), false);
    if (setup.hasQuality && !lookUpQualities(query, setup, tag, points, found))
        return readFailed(tag, query);
    return true;
}

// Hands every point of the range and the tail to `onPoint` in time order, as the database
// gives them: PostgreSQL through a cursor, a batch of rows at a time, SQLite a row at a time.
// The statement cannot take bound values (a cursor's cannot), so the tag is written out.
// A row that is no point of the range, or that comes before the one handed over last, is
// left out.
bool HistoryPrivate::streamPoints(ReadSetup &setup, const QString &tag, qint64 fromMs, qint64 toMs,
                                  const MSqlHistory::PointHandler &onPoint) const
{
    MHistorySample tail;
    bool tailDue = false;
    if (!readTail(agent.database(), setup, tag, fromMs, toMs, tail, tailDue))
        return readFailed(tag, *setup.tailQuery);
    QSqlDatabase db = agent.database();
    DataAgentPrivate &agentPrivate = DataAgentPrivate::get(agent);
    RowStreamOptions options;
    options.readOnlyTransaction = setup.postgres && agentPrivate.readOnly;
    options.cursor = setup.postgres;
    RowStream rows(db, options);
    const QString statement =
        QStringLiteral("SELECT t, value, %1 FROM %2 WHERE tag = %3 AND t >= %4 AND t <= %5 "
                       "ORDER BY t, value")
            .arg(setup.hasQuality ? QStringLiteral("quality") : QStringLiteral("0"),
                 setup.samples(), stringLiteral(setup.postgres, tag))
            .arg(fromMs)
            .arg(toMs);
    QString error;
    if (!rows.start(statement, error))
        return fail(QStringLiteral("reading the points of '%1' failed: %2").arg(tag, error));
    ReadingRows reading(agentPrivate);
    qint64 latest = std::numeric_limits<qint64>::min();
    while (rows.next(error)) {
        MHistorySample point;
        if (!integerValue(rows.value(0), point.time) || point.time < fromMs || point.time > toMs ||
            point.time < latest || !realValue(rows.value(1), point.value) ||
            !qualityValue(rows.value(2), point.quality))
            continue;
        latest = point.time;
        if (tailDue && tail.time < point.time) {
            tailDue = false;
            if (!onPoint(tail))
                return true;
        }
        if (!onPoint(point))
            return true;
    }
    if (!error.isEmpty())
        return fail(QStringLiteral("reading the points of '%1' failed: %2").arg(tag, error));
    if (tailDue)
        onPoint(tail);
    if (!rows.finish(error))
        return fail(QStringLiteral("reading the points of '%1' failed: %2").arg(tag, error));
    return true;
}
