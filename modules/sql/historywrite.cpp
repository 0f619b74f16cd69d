#include "msqlhistory.h"

#include "history_p.h"
#include "msqldataagent.h"
#include "sqlcolumns_p.h"
#include "sqlvalues_p.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

namespace kelvora::sql {
namespace {

// Rows of one multi-row INSERT: below SQLite's oldest limit of 999 bound values per statement.
constexpr int pointsPerInsert = 240; // 4 values a row
constexpr int unitsPerInsert = 120;  // 8 values a row
constexpr int tagsPerInsert = 160;   // 6 values a row
// Rows one statement of retention deletes, so that no statement runs unbounded.
constexpr int rowsPerDelete = 50000;
constexpr qint64 dayMs = 86400000;
// Rows lastPoint() looks at, newest first, for one that holds a point.
constexpr int rowsPerLastPoint = 1000;
// The years whose months get partitions of their own; other times go to the DEFAULT one.
constexpr qint64 firstPartitionYear = 1900;
constexpr qint64 lastPartitionYear = 2399;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The days since 1970-01-01 of the first day of `month` (year * 12 + month - 1), in the
// proleptic Gregorian calendar.
qint64 daysOfMonthStart(qint64 month)
{
    qint64 y = floorDiv(month, 12);
    const qint64 m = month - 12 * y + 1;
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The month (year * 12 + month - 1) of the days since 1970-01-01 `days`.
qint64 monthOfDays(qint64 days)
{
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = yoe + era * 400 + (m <= 2);
    return y * 12 + m - 1;
}

// The month whose partition holds `t`; false for a time outside the partitioned years.
bool partitionMonth(qint64 t, qint64 &month)
{
    constexpr qint64 first = firstPartitionYear * 12;
    constexpr qint64 end = (lastPartitionYear + 1) * 12;
    // Times within the years 1900 to 2399 lie well inside this, so the days cannot overflow.
    if (t < -3000LL * 365 * dayMs || t > 3000LL * 365 * dayMs)
        return false;
    month = monthOfDays(floorDiv(t, dayMs));
    return month >= first && month < end;
}

qint64 monthStartMs(qint64 month)
{
    return daysOfMonthStart(month) * dayMs;
}

// The name of the partition of `month` of `table`: table_pYYYYMM.
QString partitionName(const QString &table, qint64 month)
{
    return QStringLiteral("%1_p%2%3")
        .arg(table)
        .arg(month / 12, 4, 10, QLatin1Char('0'))
        .arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
}

// The month of a partition's name, false for another name.
bool monthOfPartition(const QString &table, const QString &name, qint64 &month)
{
    const QString prefix = table + QStringLiteral("_p");
    if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
        return false;
    bool ok = false;
    const int digits = name.mid(prefix.size()).toInt(&ok);
    const int year = digits / 100;
    const int number = digits % 100;
    if (!ok || number < 1 || number > 12)
        return false;
    month = qint64(year) * 12 + number - 1;
    return true;
}

// The extremes of one unit of a level from the points of one tag.
struct UnitRow
{
    int tag = 0;
    qint64 b = 0;
    qint64 first = 0;
    qint64 last = 0;
    Extreme low;
    Extreme high;
};

// The units of the level with rows of `unit` that the time-ordered `points` of tag number
// `tag` fall in, appended to `rows`.
void addUnits(const QVector<MHistorySample> &points, int tag, qint64 unit,
              std::vector<UnitRow> &rows)
{
    for (const MHistorySample &point : points) {
        const qint64 b = point.time / unit;
        const Extreme sample{point.time, point.value};
        if (rows.empty() || rows.back().tag != tag || rows.back().b != b) {
            rows.push_back({tag, b, point.time, point.time, sample, sample});
            continue;
        }
        UnitRow &row = rows.back();
        row.last = point.time;
        if (lower(sample, row.low))
            row.low = sample;
        if (higher(sample, row.high))
            row.high = sample;
    }
}

// "(?, ?, ...)" of `width` placeholders.
QString rowMarks(int width)
{
    QStringList marks;
    for (int i = 0; i < width; ++i)
        marks.append(QStringLiteral("?"));
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Runs `head` VALUES (...), (...)`tail` for `rows` rows of `width` values, up to `perStatement`
// rows a statement, prepared once per row count through `history`; `bind(query, first)` binds
// the next row from placeholder `first` on.
template <typename Bind>
bool insertRows(HistoryPrivate &history, QSqlDatabase &db, const QString &head, const QString &tail,
                int width, size_t rows, int perStatement, Bind bind, QString &failure)
{
    const QString group = rowMarks(width);
    for (size_t done = 0; done < rows;) {
        const size_t count = std::min(rows - done, size_t(perStatement));
        QSqlQuery *query = history.preparedQuery(
            db, head + QStringLiteral(" VALUES ") + placeholders(int(count), group) + tail,
            failure);
        if (!query)
            return false;
        for (size_t i = 0; i < count; ++i)
            bind(*query, int(i) * width);
        const bool ran = query->exec();
        if (!ran)
            failure = query->lastError().text();
        query->finish();
        if (!ran)
            return false;
        done += count;
    }
    return true;
}

// One INSERT of a write: its head (up to VALUES) and tail, its rows of `width` values, at
// most `perStatement` of them a statement, each bound by `bind(query, first placeholder)`.
struct InsertPart
{
    QString head;
    QString tail;
    // The SQL type of each value, for the guarded form of runParts (see there).
    QStringList types;
    int width = 0;
    size_t rows = 0;
    int perStatement = 0;
    std::function<void(QSqlQuery &, int)> bind;
};

// Writes the exactly-once mark `mark` of a batch in the open transaction; `fresh` says
// whether the batch is new (its sequence above the one stored).
bool markBatch(HistoryPrivate &history, QSqlDatabase &db, const InsertPart &mark, bool &fresh,
               QString &failure)
{
    QSqlQuery *query = history.preparedQuery(
        db, mark.head + QStringLiteral(" VALUES ") + rowMarks(mark.width) + mark.tail, failure);
    if (!query)
        return false;
    mark.bind(*query, 0);
    const bool ran = query->exec();
    fresh = ran && query->numRowsAffected() > 0;
    if (!ran)
        failure = query->lastError().text();
    query->finish();
    return ran;
}

// "(?::bigint, ?::text, ...)": placeholders cast to `types`, for rows of a SELECT, whose
// values PostgreSQL would otherwise take for text.
QString typedRowMarks(const QStringList &types)
{
    QStringList marks;
    for (const QString &type : types)
        marks.append(QStringLiteral("?::") + type);
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The WITH query of one part: a plain INSERT ... VALUES, or under `guard` an INSERT of the
// rows that runs only when the guard's query returned a row.
QString partQuery(const InsertPart &part, bool guarded)
{
    if (!guarded) {
        return part.head + QStringLiteral(" VALUES ") +
               placeholders(int(part.rows), rowMarks(part.width)) + part.tail;
    }
    return part.head + QStringLiteral(" SELECT * FROM (VALUES ") +
           placeholders(int(part.rows), typedRowMarks(part.types)) +
           QStringLiteral(") AS v WHERE EXISTS (SELECT 1 FROM g)") + part.tail;
}

// Runs the INSERTs of `parts`. PostgreSQL takes them as one statement of data-modifying WITH
// queries (one round trip instead of one per table) when each fits in one statement. With a
// `guard` (an INSERT ... RETURNING, which PostgreSQL then runs first in the same statement),
// the parts write only when the guard returned a row; `guarded` says whether it did.
bool runParts(HistoryPrivate &history, QSqlDatabase &db, const std::vector<InsertPart> &parts,
              QString &failure, const InsertPart *guard = nullptr, bool *guarded = nullptr)
{
    const bool together =
        isPostgres(db) && std::all_of(parts.begin(), parts.end(), [](const InsertPart &part) {
            return part.rows <= size_t(part.perStatement);
        });
    if (!together) {
        for (const InsertPart &part : parts) {
            if (!insertRows(history, db, part.head, part.tail, part.width, part.rows,
                            part.perStatement, part.bind, failure))
                return false;
        }
        return true;
    }
    QStringList queries;
    if (guard)
        queries << QStringLiteral("g AS (%1 RETURNING 1)").arg(partQuery(*guard, false));
    for (const InsertPart &part : parts) {
        if (part.rows == 0)
            continue;
        queries << QStringLiteral("w%1 AS (%2)").arg(queries.size()).arg(partQuery(part, guard));
    }
    if (queries.isEmpty())
        return true;
    QSqlQuery *query = history.preparedQuery(
        db,
        QStringLiteral("WITH ") + queries.join(QStringLiteral(", ")) +
            (guard ? QStringLiteral(" SELECT count(*) FROM g") : QStringLiteral(" SELECT 1")),
        failure);
    if (!query)
        return false;
    int first = 0;
    if (guard) {
        guard->bind(*query, first);
        first += guard->width;
    }
    for (const InsertPart &part : parts) {
        for (size_t i = 0; i < part.rows; ++i, first += part.width)
            part.bind(*query, first);
    }
    const bool ran = query->exec() && (!guard || query->next());
    if (!ran)
        failure = query->lastError().text();
    else if (guarded)
        *guarded = query->value(0).toLongLong() > 0;
    query->finish();
    return ran;
}

QString qualityText(int quality)
{
    return QString::number(quality);
}

} // namespace

// Checks every point and tail of `batch` before anything is written; false with the agent's
// error naming the tag and the point.
bool HistoryPrivate::checkBatch(const MHistoryBatch &batch) const
{
    if (!batch.source().isEmpty() && batch.sequence() < 1) {
        return fail(writeFailed(QStringLiteral("the batch of source '%1' has the sequence %2, "
                                               "not one above 0")
                                    .arg(batch.source())
                                    .arg(batch.sequence())));
    }
    for (const QString &tag : batch.tags()) {
        const QVector<MHistorySample> points = batch.points(tag);
        for (int i = 0; i < points.size(); ++i) {
            const MHistorySample &point = points.at(i);
            QString problem;
            if (!std::isfinite(point.value))
                problem = QStringLiteral("has no finite value (%1)").arg(point.value);
            else if (point.quality > MHistorySample::Bad)
                problem = QStringLiteral("has the quality %1, not 0 to 2")
                              .arg(qualityText(point.quality));
            else if (i > 0 && point.time < points.at(i - 1).time)
                problem = QStringLiteral("lies before the point before it (%1)")
                              .arg(points.at(i - 1).time);
            if (!problem.isEmpty()) {
                return fail(writeFailed(QStringLiteral("point %1 of '%2' at %3 %4")
                                            .arg(i)
                                            .arg(tag)
                                            .arg(point.time)
                                            .arg(problem)));
            }
        }
        if (batch.samples(tag) < 0) {
            return fail(writeFailed(QStringLiteral("the batch counts %1 samples of '%2'")
                                        .arg(batch.samples(tag))
                                        .arg(tag)));
        }
        if (!batch.hasTail(tag))
            continue;
        const MHistorySample tail = batch.tail(tag);
        QString problem;
        if (!std::isfinite(tail.value))
            problem = QStringLiteral("has no finite value (%1)").arg(tail.value);
        else if (tail.quality > MHistorySample::Bad)
            problem =
                QStringLiteral("has the quality %1, not 0 to 2").arg(qualityText(tail.quality));
        else if (!points.isEmpty() && tail.time < points.last().time)
            problem = QStringLiteral("lies before the last point (%1)").arg(points.last().time);
        if (!problem.isEmpty()) {
            return fail(writeFailed(
                QStringLiteral("the tail of '%1' at %2 %3").arg(tag).arg(tail.time).arg(problem)));
        }
    }
    return true;
}

QString HistoryPrivate::writeFailed(const QString &failure) const
{
    return QStringLiteral("writing to the history '%1' failed: %2").arg(tableName, failure);
}

bool HistoryPrivate::write(const MHistoryBatch &batch)
{
    stored = false;
    const DataAgentPrivate &connection = DataAgentPrivate::get(agent);
    if (connection.suspect)
        dropPrepared();
    if (!ensureConnected() || !checkBatch(batch))
        return false;
    if (connection.openings != preparedOpening) {
        dropPrepared();
        preparedOpening = connection.openings;
    }
    QSqlDatabase db = agent.database();
    QString failure;
    // A write that trusted what the history knew of the tables and failed before its commit
    // runs once more from the catalogue: the tables may have been changed by other means.
    const bool trusted = tablesReady;
    bool committing = false;
    bool done = tryWrite(db, batch, committing, failure);
    if (!done && trusted && !committing) {
        failure.clear();
        done = tryWrite(db, batch, committing, failure);
    }
    if (done)
        return true;
    stored = false;
    return fail(writeFailed(failure));
}

// One attempt of write() in a transaction of its own; `committing` says when it failed at the
// commit. On failure nothing is kept prepared and the tables are looked at again next time.
bool HistoryPrivate::tryWrite(QSqlDatabase &db, const MHistoryBatch &batch, bool &committing,
                              QString &failure)
{
    stored = false;
    committing = false;
    if (isSingleStatement(db, batch)) {
        if (writeBatch(db, batch, true, failure))
            return true;
        // The statement failed as a whole; when the connection still answers, nothing of it
        // was kept and it may run again, otherwise whether it was is not known.
        QSqlQuery ping(db);
        committing = !ping.exec(QStringLiteral("SELECT 1"));
        dropPrepared();
        return false;
    }
    if (!db.transaction()) {
        failure = QStringLiteral("cannot start a transaction: %1").arg(db.lastError().text());
        dropPrepared();
        return false;
    }
    std::vector<qint64> made;
    const bool done = (tablesReady || writeTablesReady(db, failure)) &&
                      (!partitioned || makePartitions(db, batch, made, failure)) &&
                      writeBatch(db, batch, false, failure);
    committing = done;
    if (done && db.commit()) {
        months.insert(made.begin(), made.end());
        tablesReady = true;
        return true;
    }
    if (failure.isEmpty())
        failure = db.lastError().text();
    abandonTransaction(db);
    dropPrepared();
    return false;
}

// Whether `batch` goes to PostgreSQL as one statement on its own, which is atomic without a
// transaction around it: the tables are known current, its months have partitions, and each
// of its inserts fits in one statement. The exactly-once mark of a batch with a source is
// part of that statement, and the rest of it writes only when the mark is new.
bool HistoryPrivate::isSingleStatement(const QSqlDatabase &db, const MHistoryBatch &batch) const
{
    if (!isPostgres(db) || !tablesReady || batch.pointCount() > unitsPerInsert ||
        batch.tags().size() > tagsPerInsert || (partitioned && !monthsRead))
        return false;
    if (!partitioned)
        return true;
    for (const QString &tag : batch.tags()) {
        for (const MHistorySample &point : batch.points(tag)) {
            qint64 month = 0;
            if (partitionMonth(point.time, month) && !months.count(month))
                return false;
        }
    }
    return true;
}

QSqlQuery *HistoryPrivate::preparedQuery(QSqlDatabase &db, const QString &statement,
                                         QString &failure)
{
    // Bounded: a few hundred texts at most (one per row count and table), so the whole set
    // goes at a size no write reaches in a steady state.
    constexpr size_t mostPrepared = 1024;
    const auto found = prepared.find(statement);
    if (found != prepared.end())
        return found->second.get();
    if (prepared.size() >= mostPrepared)
        prepared.clear();
    auto query = std::make_unique<QSqlQuery>(db);
    if (!query->prepare(statement)) {
        failure = query->lastError().text();
        return nullptr;
    }
    return prepared.emplace(statement, std::move(query)).first->second.get();
}

void HistoryPrivate::dropPrepared()
{
    prepared.clear();
    tablesReady = false;
}

// The rows of `batch`, in the open transaction or (`single`, see isSingleStatement()) as one
// statement: the source's sequence first (a batch stored already ends it there), then the
// points, the levels and the tags.
bool HistoryPrivate::writeBatch(QSqlDatabase &db, const MHistoryBatch &batch, bool single,
                                QString &failure)
{
    const InsertPart mark{
        QStringLiteral("INSERT INTO %1 (source, sequence)").arg(quotedName(db, sourcesTable())),
        QStringLiteral(" ON CONFLICT (source) DO UPDATE SET sequence = excluded.sequence WHERE "
                       "%1.sequence < excluded.sequence")
            .arg(quotedName(db, sourcesTable())),
        {QStringLiteral("text"), QStringLiteral("bigint")},
        2,
        1,
        1,
        [&batch](QSqlQuery &q, int first) {
            q.bindValue(first, batch.source());
            q.bindValue(first + 1, batch.sequence());
        }};
    const bool marked = !batch.source().isEmpty();
    if (marked && !single) {
        bool fresh = false;
        if (!markBatch(*this, db, mark, fresh, failure))
            return false;
        if (!fresh) {
            stored = true;
            return true;
        }
    }
    const QStringList tags = batch.tags();
    QVector<QVector<MHistorySample>> points;
    size_t pointCount = 0;
    for (const QString &tag : tags) {
        points.append(batch.points(tag));
        pointCount += size_t(points.last().size());
    }
    std::vector<InsertPart> parts;

    int tag = 0;
    int next = 0;
    parts.push_back(
        {QStringLiteral("INSERT INTO %1 (tag, t, value, quality)").arg(quotedName(db, tableName)),
         QString(),
         {QStringLiteral("text"), QStringLiteral("bigint"), QStringLiteral("double precision"),
          QStringLiteral("smallint")},
         4,
         pointCount,
         pointsPerInsert,
         [&](QSqlQuery &q, int first) {
             while (next >= points.at(tag).size()) {
                 ++tag;
                 next = 0;
             }
             const MHistorySample &point = points.at(tag).at(next++);
             q.bindValue(first, tags.at(tag));
             q.bindValue(first + 1, point.time);
             q.bindValue(first + 2, point.value);
             q.bindValue(first + 3, int(point.quality));
         }});

    std::vector<UnitRow> units[std::size(historyLevels)];
    size_t unitRow[std::size(historyLevels)] = {};
    for (size_t l = 0; l < std::size(historyLevels); ++l) {
        for (int i = 0; i < tags.size(); ++i)
            addUnits(points.at(i), i, historyLevels[l].unit, units[l]);
        const QString levelName = quotedName(db, levelTable(historyLevels[l]));
        parts.push_back({QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax, tlow, "
                                        "thigh)")
                             .arg(levelName),
                         levelMergeClause(db, levelName),
                         {QStringLiteral("text"), QStringLiteral("bigint"),
                          QStringLiteral("bigint"), QStringLiteral("bigint"),
                          QStringLiteral("double precision"), QStringLiteral("double precision"),
                          QStringLiteral("bigint"), QStringLiteral("bigint")},
                         8,
                         units[l].size(),
                         unitsPerInsert,
                         [&, l](QSqlQuery &q, int first) {
                             const UnitRow &unit = units[l].at(unitRow[l]++);
                             q.bindValue(first, tags.at(unit.tag));
                             q.bindValue(first + 1, unit.b);
                             q.bindValue(first + 2, unit.first);
                             q.bindValue(first + 3, unit.last);
                             q.bindValue(first + 4, unit.low.value);
                             q.bindValue(first + 5, unit.high.value);
                             q.bindValue(first + 6, unit.low.t);
                             q.bindValue(first + 7, unit.high.t);
                         }});
    }

    // The tags in two groups: those whose tail the batch sets or clears, and the others.
    const QString tagsName = quotedName(db, tagsTable());
    std::vector<int> groups[2];
    size_t groupRow[2] = {};
    for (int g = 0; g < 2; ++g) {
        const bool touchesTail = g == 0;
        for (int i = 0; i < tags.size(); ++i) {
            if ((batch.hasTail(tags.at(i)) || batch.clearsTail(tags.at(i))) == touchesTail)
                groups[g].push_back(i);
        }
        const QString tail = touchesTail ? QStringLiteral(", tail_t = excluded.tail_t, "
                                                          "tail_value = excluded.tail_value, "
                                                          "tail_quality = excluded.tail_quality")
                                         : QString();
        parts.push_back({QStringLiteral("INSERT INTO %1 (tag, samples, points, tail_t, tail_value, "
                                        "tail_quality)")
                             .arg(tagsName),
                         QStringLiteral(" ON CONFLICT (tag) DO UPDATE SET samples = %1.samples + "
                                        "excluded.samples, points = %1.points + excluded.points%2")
                             .arg(tagsName, tail),
                         {QStringLiteral("text"), QStringLiteral("bigint"),
                          QStringLiteral("bigint"), QStringLiteral("bigint"),
                          QStringLiteral("double precision"), QStringLiteral("smallint")},
                         6,
                         groups[g].size(),
                         tagsPerInsert,
                         [&, g](QSqlQuery &q, int first) {
                             const int index = groups[g].at(groupRow[g]++);
                             const QString &name = tags.at(index);
                             q.bindValue(first, name);
                             q.bindValue(first + 1, batch.samples(name));
                             q.bindValue(first + 2, qint64(points.at(index).size()));
                             const bool hasTail = batch.hasTail(name);
                             const MHistorySample tail = batch.tail(name);
                             q.bindValue(first + 3, hasTail ? QVariant(tail.time) : QVariant());
                             q.bindValue(first + 4, hasTail ? QVariant(tail.value) : QVariant());
                             q.bindValue(first + 5,
                                         hasTail ? QVariant(int(tail.quality)) : QVariant());
                         }});
    }
    if (!(marked && single))
        return runParts(*this, db, parts, failure);
    bool fresh = false;
    if (!runParts(*this, db, parts, failure, &mark, &fresh))
        return false;
    stored = !fresh;
    return true;
}

// Reads which months of the table have partitions, once per table.
bool HistoryPrivate::readPartitions(QSqlDatabase &db, QString &failure)
{
    if (monthsRead)
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execPrepared(query,
                      QStringLiteral("SELECT c.relname FROM pg_inherits i JOIN pg_class c ON "
                                     "c.oid = i.inhrelid WHERE i.inhparent = to_regclass(?)"),
                      {quotedName(db, tableName)})) {
        failure = query.lastError().text();
        return false;
    }
    months.clear();
    while (query.next()) {
        qint64 month = 0;
        if (monthOfPartition(tableName, query.value(0).toString(), month))
            months.insert(month);
    }
    monthsRead = true;
    return true;
}

// Makes the partitions that the points of `batch` need and the table lacks, in the open
// transaction; `made` takes their months. Rows of such a month that the DEFAULT partition
// holds (written by other means) move into the new partition.
bool HistoryPrivate::makePartitions(QSqlDatabase &db, const MHistoryBatch &batch,
                                    std::vector<qint64> &made, QString &failure)
{
    if (!readPartitions(db, failure))
        return false;
    std::set<qint64> needed;
    for (const QString &tag : batch.tags()) {
        qint64 previous = std::numeric_limits<qint64>::min();
        for (const MHistorySample &point : batch.points(tag)) {
            qint64 month = 0;
            if (partitionMonth(point.time, month) && month != previous && !months.count(month))
                needed.insert(month);
            previous = month;
        }
    }
    const QString samples = quotedName(db, tableName);
    const QString other = quotedName(db, tableName + QStringLiteral("_pother"));
    QSqlQuery query(db);
    for (const qint64 month : needed) {
        const qint64 from = monthStartMs(month);
        const qint64 to = monthStartMs(month + 1);
        const QString partition = quotedName(db, partitionName(tableName, month));
        if (!execPrepared(
                query, QStringLiteral("SELECT 1 FROM %1 WHERE t >= ? AND t < ? LIMIT 1").arg(other),
                {from, to})) {
            failure = query.lastError().text();
            return false;
        }
        QStringList statements;
        if (query.next()) {
            statements << QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING DEFAULTS)")
                              .arg(partition, samples)
                       << QStringLiteral("WITH moved AS (DELETE FROM %1 WHERE t >= %3 AND t < "
                                         "%4 RETURNING *) INSERT INTO %2 SELECT * FROM moved")
                              .arg(other, partition)
                              .arg(from)
                              .arg(to)
                       << QStringLiteral("ALTER TABLE %1 ATTACH PARTITION %2 FOR VALUES FROM "
                                         "(%3) TO (%4)")
                              .arg(samples, partition)
                              .arg(from)
                              .arg(to);
        } else {
            statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 PARTITION OF %2 FOR "
                                         "VALUES FROM (%3) TO (%4)")
                              .arg(partition, samples)
                              .arg(from)
                              .arg(to);
        }
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                failure = query.lastError().text();
                return false;
            }
        }
        made.push_back(month);
    }
    return true;
}

bool HistoryPrivate::append(const QString &tag, const QVector<MHistorySample> &points)
{
    MHistoryBatch batch;
    batch.addPoints(tag, points);
    batch.addSamples(tag, points.size());
    return write(batch);
}

bool HistoryPrivate::removeBefore(qint64 cutoffMs)
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = agent.database();
    if (!beginTransaction(db))
        return false;
    QString failure;
    bool retained = false;
    qint64 rawFrom = 0;
    QSqlQuery query(db);
    bool done = writeTablesReady(db, failure) && readRawFrom(db, retained, rawFrom, failure);
    if (done && (!retained || rawFrom < cutoffMs)) {
        done = execPrepared(query,
                            QStringLiteral("INSERT INTO %1 (name, value) VALUES ('raw_from', ?) "
                                           "ON CONFLICT (name) DO UPDATE SET value = "
                                           "excluded.value")
                                .arg(quotedName(db, metaTable())),
                            {QString::number(cutoffMs)});
        if (!done)
            failure = query.lastError().text();
    }
    done = done && (!partitioned || dropPartitionsBefore(db, cutoffMs, failure));
    if (!done || !db.commit()) {
        if (failure.isEmpty())
            failure = db.lastError().text();
        abandonTransaction(db);
        monthsRead = false;
        return fail(
            QStringLiteral("retention on the history '%1' failed: %2").arg(tableName, failure));
    }
    monthsRead = false;
    if (!deleteRowsBefore(db, cutoffMs, failure)) {
        return fail(
            QStringLiteral("retention on the history '%1' failed: %2").arg(tableName, failure));
    }
    return true;
}

// Drops the partitions of months that end at or before `cutoffMs`, in the open transaction.
bool HistoryPrivate::dropPartitionsBefore(QSqlDatabase &db, qint64 cutoffMs, QString &failure)
{
    monthsRead = false;
    if (!readPartitions(db, failure))
        return false;
    QSqlQuery query(db);
    for (const qint64 month : months) {
        if (monthStartMs(month + 1) > cutoffMs)
            break;
        if (!query.exec(QStringLiteral("DROP TABLE %1")
                            .arg(quotedName(db, partitionName(tableName, month))))) {
            failure = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Deletes the rows before `cutoffMs` tag by tag, each statement at most rowsPerDelete rows
// (and the rows at the same time as its last) in a transaction of its own, through the index.
bool HistoryPrivate::deleteRowsBefore(QSqlDatabase &db, qint64 cutoffMs, QString &failure)
{
    const QString samples = quotedName(db, tableName);
    QSqlQuery tags(db);
    QSqlQuery query(db);
    tags.setForwardOnly(true);
    query.setForwardOnly(true);
    QVariant tag;
    for (;;) {
        const bool first = tag.isNull();
        if (!execPrepared(tags,
                          QStringLiteral("SELECT MIN(tag) FROM %1%2")
                              .arg(samples, first ? QString() : QStringLiteral(" WHERE tag > ?")),
                          first ? QVariantList() : QVariantList{tag})) {
            failure = tags.lastError().text();
            return false;
        }
        if (!tags.next() || tags.isNull(0))
            return true;
        tag = tags.value(0);
        for (;;) {
            if (!execPrepared(query,
                              QStringLiteral("SELECT t FROM %1 WHERE tag = ? AND t < ? ORDER BY t "
                                             "LIMIT 1 OFFSET %2")
                                  .arg(samples)
                                  .arg(rowsPerDelete),
                              {tag, cutoffMs})) {
                failure = query.lastError().text();
                return false;
            }
            qint64 last = 0;
            const bool more = query.next() && integerValue(query.value(0), last);
            query.finish();
            if (!execPrepared(query,
                              QStringLiteral("DELETE FROM %1 WHERE tag = ? AND t %2 ?")
                                  .arg(samples, more ? QStringLiteral("<=") : QStringLiteral("<")),
                              {tag, more ? last : cutoffMs})) {
                failure = query.lastError().text();
                return false;
            }
            if (!more)
                break;
        }
    }
}

} // namespace kelvora::sql

using namespace kelvora::sql;

bool MSqlHistory::write(const MHistoryBatch &batch)
{
    return d->write(batch);
}

bool MSqlHistory::wasStored() const
{
    return d->stored;
}

bool MSqlHistory::append(const QString &tag, const QVector<MHistorySample> &points)
{
    return d->append(tag, points);
}

bool MSqlHistory::append(const QString &tag, const QVector<QPointF> &samples)
{
    QVector<MHistorySample> points;
    points.reserve(samples.size());
    for (int i = 0; i < samples.size(); ++i) {
        const QPointF &sample = samples.at(i);
        const double x = std::round(sample.x());
        if (!inInt64Range(x)) {
            return d->fail(QStringLiteral("appending to the history '%1' failed: sample %2 "
                                          "has no time in milliseconds (%3)")
                               .arg(d->tableName)
                               .arg(i)
                               .arg(sample.x()));
        }
        if (!std::isfinite(sample.y())) {
            return d->fail(QStringLiteral("appending to the history '%1' failed: sample %2 "
                                          "has no finite value (%3)")
                               .arg(d->tableName)
                               .arg(i)
                               .arg(sample.y()));
        }
        points.append({qint64(x), sample.y(), MHistorySample::Good});
    }
    // Samples may come in any order; a tag's points are written in time order.
    std::stable_sort(
        points.begin(), points.end(),
        [](const MHistorySample &a, const MHistorySample &b) { return a.time < b.time; });
    return d->append(tag, points);
}

bool MSqlHistory::removeBefore(qint64 cutoffMs)
{
    return d->removeBefore(cutoffMs);
}

namespace {

// A sample from the columns (time, value, quality) from `first` on of `query`; false for a
// row that does not hold one (NULLs, other types, a value that is not finite).
bool sampleOf(const QSqlQuery &query, int first, MHistorySample &sample)
{
    return integerValue(query.value(first), sample.time) &&
           realValue(query.value(first + 1), sample.value) && std::isfinite(sample.value) &&
           qualityValue(query.value(first + 2), sample.quality);
}

} // namespace

qint64 MSqlHistory::storedSequence(const QString &source, bool *ok) const
{
    qint64 sequence = 0;
    bool done = d->ensureConnected();
    if (done && d->tableExists(d->sourcesTable())) {
        QSqlDatabase db = d->agent.database();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        done = execPrepared(query,
                            QStringLiteral("SELECT sequence FROM %1 WHERE source = ?")
                                .arg(quotedName(db, d->sourcesTable())),
                            {source});
        if (!done) {
            d->fail(QStringLiteral("reading the sequence of '%1' from '%2' failed: %3")
                        .arg(source, d->sourcesTable(), query.lastError().text()));
        } else if (query.next() && !integerValue(query.value(0), sequence)) {
            done = d->fail(QStringLiteral("the sequence of '%1' in '%2' is no whole number")
                               .arg(source, d->sourcesTable()));
        }
    }
    if (!done)
        sequence = 0;
    if (ok)
        *ok = done;
    return sequence;
}

qint64 MSqlHistory::rawFrom(bool *ok) const
{
    bool found = false;
    qint64 from = 0;
    bool done = d->ensureConnected();
    if (done && d->tableExists(d->metaTable())) {
        QSqlDatabase db = d->agent.database();
        QString failure;
        done = d->readRawFrom(db, found, from, failure);
        if (!done) {
            d->fail(QStringLiteral("reading the retention of the history '%1' failed: %2")
                        .arg(d->tableName, failure));
        }
    }
    if (ok)
        *ok = done;
    return done && found ? from : std::numeric_limits<qint64>::min();
}

QStringList MSqlHistory::tags(bool *ok) const
{
    QStringList names;
    bool done = d->ensureConnected();
    if (done && d->tableExists(d->tagsTable())) {
        QSqlDatabase db = d->agent.database();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        done = query.exec(
            QStringLiteral("SELECT tag FROM %1 ORDER BY tag").arg(quotedName(db, d->tagsTable())));
        while (done && query.next())
            names.append(query.value(0).toString());
        if (!done) {
            d->fail(QStringLiteral("reading the tags of the history '%1' failed: %2")
                        .arg(d->tableName, query.lastError().text()));
        }
    }
    if (!done)
        names.clear();
    if (ok)
        *ok = done;
    return names;
}

bool MSqlHistory::tagCounts(const QString &tag, qint64 *samples, qint64 *points) const
{
    if (!d->ensureConnected())
        return false;
    const bool known = d->tableExists(d->tagsTable());
    QSqlDatabase db = d->agent.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (known && !execPrepared(query,
                               QStringLiteral("SELECT samples, points FROM %1 WHERE tag = ?")
                                   .arg(quotedName(db, d->tagsTable())),
                               {tag})) {
        return d->fail(QStringLiteral("reading the counts of '%1' from '%2' failed: %3")
                           .arg(tag, d->tagsTable(), query.lastError().text()));
    }
    if (!known || !query.next())
        return d->fail(QStringLiteral("the history '%1' has no tag '%2'").arg(d->tableName, tag));
    qint64 sampleCount = 0;
    qint64 pointCount = 0;
    if (!integerValue(query.value(0), sampleCount) || !integerValue(query.value(1), pointCount)) {
        return d->fail(QStringLiteral("the counts of '%1' in '%2' are no whole numbers")
                           .arg(tag, d->tagsTable()));
    }
    if (samples)
        *samples = sampleCount;
    if (points)
        *points = pointCount;
    return true;
}

bool MSqlHistory::tail(const QString &tag, MHistorySample *sample, bool *found) const
{
    MHistorySample newest;
    bool has = false;
    if (!d->ensureConnected())
        return false;
    if (d->tableExists(d->tagsTable())) {
        QSqlDatabase db = d->agent.database();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!execPrepared(query,
                          QStringLiteral("SELECT tail_t, tail_value, tail_quality FROM %1 WHERE "
                                         "tag = ?")
                              .arg(quotedName(db, d->tagsTable())),
                          {tag})) {
            return d->fail(QStringLiteral("reading the tail of '%1' from '%2' failed: %3")
                               .arg(tag, d->tagsTable(), query.lastError().text()));
        }
        has = query.next() && sampleOf(query, 0, newest);
    }
    if (sample)
        *sample = has ? newest : MHistorySample();
    if (found)
        *found = has;
    return true;
}

bool MSqlHistory::lastPoint(const QString &tag, MHistorySample *sample, bool *found) const
{
    if (!d->checkTable())
        return false;
    QSqlDatabase db = d->agent.database();
    SqlTable columns;
    QString failure;
    // A table of an earlier version has no qualities: its rows are Good.
    const bool qualities = readTable(db, d->tableName, columns, failure) &&
                           columns.indexOf(QStringLiteral("quality")) >= 0;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execPrepared(query,
                      QStringLiteral("SELECT t, value, %2 FROM %1 WHERE tag = ? ORDER BY t DESC "
                                     "LIMIT %3")
                          .arg(quotedName(db, d->tableName),
                               qualities ? QStringLiteral("quality") : QStringLiteral("0"))
                          .arg(rowsPerLastPoint),
                      {tag})) {
        return d->fail(QStringLiteral("reading the last point of '%1' from '%2' failed: %3")
                           .arg(tag, d->tableName, query.lastError().text()));
    }
    // The newest row that holds a point: rows that do not are passed over, up to a bound.
    MHistorySample newest;
    bool has = false;
    int rows = 0;
    for (; !has && query.next(); ++rows)
        has = sampleOf(query, 0, newest);
    if (!has && rows == rowsPerLastPoint) {
        return d->fail(QStringLiteral("the newest %1 rows of '%2' in '%3' hold no point")
                           .arg(rowsPerLastPoint)
                           .arg(tag, d->tableName));
    }
    if (sample)
        *sample = has ? newest : MHistorySample();
    if (found)
        *found = has;
    return true;
}

bool MSqlHistory::append(const QString &tag, std::initializer_list<QPointF> samples)
{
    return append(tag, QVector<QPointF>(samples));
}
