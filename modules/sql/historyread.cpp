#include "msqlhistory.h"

#include "history_p.h"
#include "msqldataagent.h"
#include "sqlcolumns_p.h"
#include "sqlvalues_p.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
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

bool minutesHaveExtremeTimes(QSqlDatabase &db, const QString &minutes)
{
    SqlTable table;
    QString error;
    return readTable(db, minutes, table, error) && table.indexOf(QStringLiteral("tlow")) >= 0 &&
           table.indexOf(QStringLiteral("thigh")) >= 0;
}

namespace {

// Up to this many samples per pixel column a read gives every sample.
constexpr qint64 samplesPerColumn = 4;
// Ranges whose extremes one statement finds (see readRangeExtremes).
constexpr int rangesPerRead = 400;
constexpr int rangesPerSqliteRead = 16;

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
    bool contains(qint64 t) const { return t >= first && t <= last; }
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
    void appendTo(QVector<QPointF> &points) const
    {
        if (!hasLow || !hasHigh) {
            if (hasLow || hasHigh) {
                const Extreme &only = hasLow ? low : high;
                points.append(QPointF(double(only.t), only.value));
            }
            return;
        }
        const bool lowFirst = low.t <= high.t;
        const Extreme &a = lowFirst ? low : high;
        const Extreme &b = lowFirst ? high : low;
        points.append(QPointF(double(a.t), a.value));
        if (b.t != a.t || b.value != a.value)
            points.append(QPointF(double(b.t), b.value));
    }
};

// The extremes of the read's pixel columns, gathered from samples and from minutes that lie
// within one column.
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
    // A lowest or highest sample of part of a column, placed by its own time.
    void addLow(const Extreme &low) { buckets[size_t(columns.columnOf(low.t))].addLow(low); }
    void addHigh(const Extreme &high) { buckets[size_t(columns.columnOf(high.t))].addHigh(high); }
    const Bucket &at(int column) const { return buckets[size_t(column)]; }
    const Columns &pixelColumns() const { return columns; }
    void clear() { std::fill(buckets.begin(), buckets.end(), Bucket()); }

    QVector<QPointF> points() const
    {
        QVector<QPointF> points;
        points.reserve(2 * columns.count());
        for (const Bucket &bucket : buckets)
            bucket.appendTo(points);
        return points;
    }

private:
    const Columns &columns;
    std::vector<Bucket> buckets;
};

// A row of the per-minute table as read: (b, tmin, tmax, tlow, thigh, vmin, vmax).
struct MinuteRow
{
    qint64 b = 0;
    qint64 first = 0;
    qint64 last = 0;
    Extreme low;
    Extreme high;
    bool minuteValid = false;
    bool timesValid = false; // first <= last, both inside minute b
    bool extremesValid = false;

    // The row of `query`; a minute outside [firstMinute, lastMinute] is not valid.
    MinuteRow(const QSqlQuery &query, qint64 firstMinute, qint64 lastMinute)
    {
        minuteValid = integerValue(query.value(0), b) && b >= firstMinute && b <= lastMinute;
        if (!minuteValid)
            return;
        const auto [start, end] = minuteSpan(b);
        timesValid = integerValue(query.value(1), first) && integerValue(query.value(2), last) &&
                     start <= first && first <= last && last <= end;
        extremesValid = timesValid && integerValue(query.value(3), low.t) &&
                        integerValue(query.value(4), high.t) &&
                        realValue(query.value(5), low.value) &&
                        realValue(query.value(6), high.value) && low.value <= high.value &&
                        first <= low.t && low.t <= last && first <= high.t && high.t <= last;
    }
};

// A minute of the range that the per-minute table does not give whole: it lies across a
// column start or an end of the range, or its row does not hold together. Its extremes, when
// valid, say where they are and bound what the rest of the minute can hold.
struct Straddle
{
    qint64 first = 0;
    qint64 last = 0;
    bool extremesValid = false;
    Extreme low;
    Extreme high;
};

// The part of a straddling minute inside one column, and which of its extremes must be read.
struct Part
{
    qint64 first = 0;
    qint64 last = 0;
    int column = 0;
    const Straddle *minute = nullptr;

    bool holds(const Extreme &e) const { return e.t >= first && e.t <= last; }
    bool knowsLow() const { return minute->extremesValid && holds(minute->low); }
    bool knowsHigh() const { return minute->extremesValid && holds(minute->high); }
};

// Splits each of `straddles` (clipped to the range) at the column starts.
std::vector<Part> partsOf(const std::vector<Straddle> &straddles, const Columns &columns)
{
    std::vector<Part> parts;
    for (const Straddle &minute : straddles) {
        int c = columns.columnOf(minute.first);
        for (qint64 first = minute.first;; ++c) {
            const qint64 last = std::min(minute.last, columns.lastOf(c));
            parts.push_back({first, last, c, &minute});
            if (last == minute.last)
                break;
            first = last + 1;
        }
    }
    return parts;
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

// The extremes of the parts of straddling minutes: what a minute's row says of a part first,
// then from the samples the extremes that the row leaves open and that can still change
// their column: a part whose lowest value is bounded by the minute's above its column's
// lowest so far cannot give the column's lowest.
bool readParts(QSqlQuery &query, bool postgres, const QString &table, const QString &tag,
               qint64 from, qint64 to, const std::vector<Part> &parts, Buckets &buckets)
{
    for (const Part &part : parts) {
        if (part.knowsLow())
            buckets.addLow(part.minute->low);
        if (part.knowsHigh())
            buckets.addHigh(part.minute->high);
    }
    std::vector<std::pair<qint64, qint64>> lows;
    std::vector<std::pair<qint64, qint64>> highs;
    for (const Part &part : parts) {
        const Bucket &bucket = buckets.at(part.column);
        const bool bounded = part.minute->extremesValid;
        if (!part.knowsLow() &&
            !(bounded && bucket.hasLow && part.minute->low.value > bucket.low.value))
            lows.emplace_back(part.first, part.last);
        if (!part.knowsHigh() &&
            !(bounded && bucket.hasHigh && part.minute->high.value < bucket.high.value))
            highs.emplace_back(part.first, part.last);
    }
    return readRangeExtremes(query, postgres, table, tag, from, to, lows, false, buckets) &&
           readRangeExtremes(query, postgres, table, tag, from, to, highs, true, buckets);
}

// The minutes of [from, to] from the per-minute table: a minute whose samples lie in one
// column inside the range gives its extremes, the others go to `straddles`, up to `limit` of
// them (`tooMany` when there are more). False when the statement fails.
bool readMinuteRows(QSqlQuery &query, const QString &minutes, const QString &tag,
                    const Columns &columns, qint64 from, qint64 to, Buckets &buckets,
                    std::vector<Straddle> &straddles, size_t limit, bool &tooMany)
{
    const qint64 firstMinute = minuteOf(from);
    const qint64 lastMinute = minuteOf(to);
    if (!execPrepared(query,
                      QStringLiteral("SELECT b, tmin, tmax, tlow, thigh, vmin, vmax FROM %1 "
                                     "WHERE tag = ? AND b >= ? AND b <= ?")
                          .arg(minutes),
                      {tag, firstMinute, lastMinute}))
        return false;
    while (query.next()) {
        const MinuteRow row(query, firstMinute, lastMinute);
        if (!row.minuteValid)
            continue;
        const bool inside = row.timesValid && columns.contains(row.first) &&
                            columns.contains(row.last) &&
                            columns.columnOf(row.first) == columns.columnOf(row.last);
        if (inside && row.extremesValid) {
            buckets.addLow(row.low);
            buckets.addHigh(row.high);
            continue;
        }
        auto [first, last] =
            row.timesValid ? std::make_pair(row.first, row.last) : minuteSpan(row.b);
        first = std::max(first, from);
        last = std::min(last, to);
        if (first > last)
            continue;
        if (straddles.size() == limit) {
            tooMany = true;
            return true;
        }
        straddles.push_back({first, last, row.extremesValid, row.low, row.high});
    }
    return true;
}

// The extremes of each pixel column of [from, to]: from the per-minute table where `byMinute`
// and its minutes serve, from every sample otherwise. False when a statement fails.
bool readColumns(QSqlQuery &query, bool postgres, const QString &samples, const QString &minutes,
                 bool byMinute, const QString &tag, qint64 from, qint64 to, Buckets &buckets)
{
    const Columns &columns = buckets.pixelColumns();
    std::vector<Straddle> straddles;
    bool tooMany = false;
    if (byMinute && !readMinuteRows(query, minutes, tag, columns, from, to, buckets, straddles,
                                    size_t(2 * columns.count() + 16), tooMany))
        return false;
    if (byMinute && !tooMany) {
        return readParts(query, postgres, samples, tag, from, to, partsOf(straddles, columns),
                         buckets);
    }
    buckets.clear();
    return readAllSamples(query, samples, tag, from, to, buckets);
}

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

QVector<QPointF> HistoryPrivate::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                      bool *ok) const
{
    QVector<QPointF> points;
    const bool done = checkRead(fromMs, toMs, columns) && checkTable() &&
                      readCurve(tag, fromMs, toMs, columns, minutesServe(), points);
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
    bool done = checkRead(fromMs, toMs, columns) && checkTable();
    if (done) {
        QSqlDatabase db = agent.database();
        // Only reads ran, so ending the transaction either way keeps everything as it was.
        const bool shared = db.transaction();
        const bool byMinute = minutesServe();
        curves.reserve(tags.size());
        for (const QString &tag : tags) {
            QVector<QPointF> points;
            done = readCurve(tag, fromMs, toMs, columns, byMinute, points);
            if (!done)
                break;
            curves.append(points);
        }
        if (shared)
            abandonTransaction(db);
    }
    if (!done)
        curves.clear();
    if (ok)
        *ok = done;
    return curves;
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

// Whether the per-minute table can serve reads: it has the times of its extremes.
bool HistoryPrivate::minutesServe() const
{
    QSqlDatabase db = agent.database();
    return minutesHaveExtremeTimes(db, minuteTable());
}

// The points of `tag` over a checked range: every sample, or each column's extremes, with
// the help of the per-minute table where `byMinute`.
bool HistoryPrivate::readCurve(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                               bool byMinute, QVector<QPointF> &points) const
{
    const int limit = int(columns * samplesPerColumn);
    bool more = false;
    if (!readEvery(tag, fromMs, toMs, limit, points, more))
        return false;
    return !more || readColumnExtremes(tag, fromMs, toMs, columns, byMinute, points);
}

// The lowest and highest sample of each of `columns` pixel columns of the range; the
// per-minute table helps where `minutesHelp` and each column spans two minutes or more.
bool HistoryPrivate::readColumnExtremes(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                        bool minutesHelp, QVector<QPointF> &points) const
{
    QSqlDatabase db = agent.database();
    const Columns pixels(fromMs, toMs, columns);
    Buckets buckets(pixels);
    const bool byMinute = minutesHelp && pixels.shortest() >= quint64(2 * minuteMs);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!readColumns(query, isPostgres(db), quotedName(db, tableName),
                     quotedName(db, minuteTable()), byMinute, tag, fromMs, toMs, buckets))
        return readFailed(tag, query);
    points = buckets.points();
    return true;
}

// Reads every sample of the range when it holds up to `limit`; `more` says when it holds more,
// which the database finds out by skipping `limit` of them.
bool HistoryPrivate::readEvery(const QString &tag, qint64 fromMs, qint64 toMs, int limit,
                               QVector<QPointF> &points, bool &more) const
{
    QSqlDatabase db = agent.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execPrepared(query,
                      QStringLiteral("SELECT t FROM %1 WHERE tag = ? AND t >= ? AND t <= ? "
                                     "ORDER BY t LIMIT 1 OFFSET %2")
                          .arg(quotedName(db, tableName))
                          .arg(limit),
                      {tag, fromMs, toMs})) {
        return readFailed(tag, query);
    }
    more = query.next();
    if (more)
        return true;
    if (!execPrepared(query,
                      QStringLiteral("SELECT t, value FROM %1 WHERE tag = ? AND t >= ? AND "
                                     "t <= ? ORDER BY t, value LIMIT %2")
                          .arg(quotedName(db, tableName))
                          .arg(limit),
                      {tag, fromMs, toMs})) {
        return readFailed(tag, query);
    }
    qint64 t = 0;
    double value = 0;
    while (points.size() < limit && query.next()) {
        if (sampleOf(query, fromMs, toMs, t, value))
            points.append(QPointF(double(t), value));
    }
    return true;
}
