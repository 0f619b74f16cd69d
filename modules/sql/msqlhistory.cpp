#include "msqlhistory.h"

#include "history_p.h"
#include "msqldataagent.h"
#include "msqldataagent_p.h"
#include "sqlcolumns_p.h"
#include "sqlvalues_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace kelvora::sql {

QString quotedName(const QSqlDatabase &db, const QString &name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString placeholders(int count, const QString &group)
{
    QStringList groups;
    groups.reserve(count);
    for (int i = 0; i < count; ++i)
        groups.append(group);
    return groups.join(QStringLiteral(", "));
}

namespace {

// Rows of one multi-row INSERT of samples, and of minutes: below SQLite's oldest limit of
// 999 bound values per statement.
constexpr int samplesPerInsert = 300;
constexpr int minutesPerInsert = 120;

// The extremes of one minute of appended samples.
struct MinuteSummary
{
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    Extreme low;
    Extreme high;
    bool filled = false;

    void add(qint64 t, double value)
    {
        const Extreme sample{t, value};
        first = std::min(first, t);
        last = std::max(last, t);
        if (!filled || lower(sample, low))
            low = sample;
        if (!filled || higher(sample, high))
            high = sample;
        filled = true;
    }
};

// The time of `sample` in whole milliseconds; false when it is not finite or out of range.
bool sampleTime(const QPointF &sample, qint64 &t)
{
    const double x = std::round(sample.x());
    if (!inInt64Range(x))
        return false;
    t = qint64(x);
    return true;
}

// The minutes of checked `samples`, each with its extremes.
std::map<qint64, MinuteSummary> summariesOf(const QVector<QPointF> &samples)
{
    std::map<qint64, MinuteSummary> summaries;
    for (const QPointF &sample : samples) {
        qint64 t = 0;
        sampleTime(sample, t);
        summaries[minuteOf(t)].add(t, sample.y());
    }
    return summaries;
}

// The clause of an INSERT into the per-minute table `minutes` (quoted) that merges a minute
// already there with the new one. Every right-hand side sees the row as it was before.
QString minuteMergeClause(const QSqlDatabase &db, const QString &minutes)
{
    const QString least = isPostgres(db) ? QStringLiteral("LEAST") : QStringLiteral("MIN");
    const QString greatest = isPostgres(db) ? QStringLiteral("GREATEST") : QStringLiteral("MAX");
    return QStringLiteral(
               " ON CONFLICT (tag, b) DO UPDATE SET "
               "tmin = %2(%1.tmin, excluded.tmin), tmax = %3(%1.tmax, excluded.tmax), "
               "vmin = %2(%1.vmin, excluded.vmin), vmax = %3(%1.vmax, excluded.vmax), "
               "tlow = CASE WHEN excluded.vmin < %1.vmin OR (excluded.vmin = %1.vmin AND "
               "excluded.tlow < %1.tlow) THEN excluded.tlow ELSE %1.tlow END, "
               "thigh = CASE WHEN excluded.vmax > %1.vmax OR (excluded.vmax = %1.vmax AND "
               "excluded.thigh < %1.thigh) THEN excluded.thigh ELSE %1.thigh END")
        .arg(minutes, least, greatest);
}

// Binds the row of minute `b` of `tag` to the eight placeholders from `first` on.
void bindMinute(QSqlQuery &query, int first, const QString &tag, qint64 b,
                const MinuteSummary &summary)
{
    const QVariantList values = {tag,
                                 b,
                                 summary.first,
                                 summary.last,
                                 summary.low.value,
                                 summary.high.value,
                                 summary.low.t,
                                 summary.high.t};
    for (int v = 0; v < values.size(); ++v)
        query.bindValue(first + v, values.at(v));
}

// The statements that build the per-minute table `minutes` again from the samples in `samples`.
QStringList rebuildStatements(const QSqlDatabase &db, const QString &samples,
                              const QString &minutes)
{
    const QString minuteName = quotedName(db, minutes);
    // Per tag and minute, the samples ranked from the lowest and from the highest value, the
    // earlier first at a tie: rank 1 gives the time of each extreme.
    return {
        QStringLiteral("DELETE FROM %1").arg(minuteName),
        QStringLiteral(
            "INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax, tlow, thigh) "
            "SELECT tag, b, MIN(t), MAX(t), MIN(value), MAX(value), "
            "MIN(CASE WHEN low = 1 THEN t END), MIN(CASE WHEN high = 1 THEN t END) FROM "
            "(SELECT tag, t / %3 AS b, t, value, "
            "ROW_NUMBER() OVER (PARTITION BY tag, t / %3 ORDER BY value, t) AS low, "
            "ROW_NUMBER() OVER (PARTITION BY tag, t / %3 ORDER BY value DESC, t) AS high "
            "FROM %2) s GROUP BY tag, b")
            .arg(minuteName, quotedName(db, samples))
            .arg(minuteMs),
    };
}

// Runs `statements` in one transaction: true when all of them ran and it committed, otherwise
// false with `failure`, and the database as it was.
bool runAtomically(QSqlDatabase &db, const QStringList &statements, QString &failure)
{
    if (!db.transaction()) {
        failure = db.lastError().text();
        return false;
    }
    {
        QSqlQuery query(db);
        for (int i = 0; failure.isEmpty() && i < statements.size(); ++i) {
            if (!query.exec(statements.at(i)))
                failure = query.lastError().text();
        }
    }
    if (failure.isEmpty() && db.commit())
        return true;
    if (failure.isEmpty())
        failure = db.lastError().text();
    abandonTransaction(db);
    return false;
}

} // namespace
} // namespace kelvora::sql

using namespace kelvora::sql;

MSqlHistory::MSqlHistory(MSqlDataAgent &agent, const QString &table)
    : d(new HistoryPrivate(agent, table))
{
}

MSqlHistory::MSqlHistory(const MSqlHistory &other)
    : d(new HistoryPrivate(other.d->agent, other.d->tableName))
{
}

MSqlHistory::~MSqlHistory() = default;

QString MSqlHistory::table() const
{
    return d->tableName;
}

bool MSqlHistory::create()
{
    return d->create();
}

bool MSqlHistory::append(const QString &tag, const QVector<QPointF> &samples)
{
    return d->append(tag, samples);
}

bool MSqlHistory::summarize()
{
    return d->summarize();
}

QString HistoryPrivate::minuteTable() const
{
    return tableName + QStringLiteral("_minute");
}

bool HistoryPrivate::checkTable() const
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = agent.database();
    SqlTable columns;
    QString error;
    if (!readTable(db, tableName, columns, error)) {
        return fail(
            QStringLiteral("the database has no history table '%1' (see MSqlHistory::create)")
                .arg(tableName));
    }
    return true;
}

bool HistoryPrivate::create()
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = agent.database();
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tag VARCHAR(200) NOT NULL, "
                       "t BIGINT NOT NULL, value DOUBLE PRECISION NOT NULL)")
            .arg(quotedName(db, tableName)),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (tag, t, value)")
            .arg(quotedName(db, tableName + QStringLiteral("_range")), quotedName(db, tableName)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tag VARCHAR(200) NOT NULL, "
                       "b BIGINT NOT NULL, tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, "
                       "vmin DOUBLE PRECISION NOT NULL, vmax DOUBLE PRECISION NOT NULL, "
                       "tlow BIGINT, thigh BIGINT, PRIMARY KEY (tag, b))")
            .arg(quotedName(db, minuteTable())),
    };
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            return fail(QStringLiteral("cannot create the history table '%1': %2")
                            .arg(tableName, query.lastError().text()));
        }
    }
    return upgradeMinuteTable();
}

// Adds the times of the extremes that a per-minute table of an earlier version lacks and
// builds it again, all in one transaction, so that a failure leaves the table as it was; the
// columns take NULL, so that rows written by an earlier version stay valid and count as unknown.
bool HistoryPrivate::upgradeMinuteTable()
{
    QSqlDatabase db = agent.database();
    SqlTable columns;
    QString failure;
    if (!readTable(db, minuteTable(), columns, failure)) {
        return fail(
            QStringLiteral("cannot read the columns of '%1': %2").arg(minuteTable(), failure));
    }
    QStringList statements;
    for (const QString &column : {QStringLiteral("tlow"), QStringLiteral("thigh")}) {
        if (columns.indexOf(column) < 0) {
            statements.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BIGINT")
                                  .arg(quotedName(db, minuteTable()), column));
        }
    }
    if (statements.isEmpty())
        return true;
    if (runAtomically(db, statements + rebuildStatements(db, tableName, minuteTable()), failure))
        return true;
    return fail(QStringLiteral("cannot add the times of the extremes to '%1': %2")
                    .arg(minuteTable(), failure));
}

// Inserts `samples` in statements of many rows each.
bool HistoryPrivate::addSamples(const QString &tag, const QVector<QPointF> &samples) const
{
    QSqlDatabase db = agent.database();
    QSqlQuery query(db);
    int prepared = 0;
    for (qsizetype done = 0; done < samples.size();) {
        const int count = int(std::min<qsizetype>(samples.size() - done, samplesPerInsert));
        if (count != prepared &&
            !query.prepare(QStringLiteral("INSERT INTO %1 (tag, t, value) VALUES %2")
                               .arg(quotedName(db, tableName),
                                    placeholders(count, QStringLiteral("(?, ?, ?)")))))
            return fail(query.lastError().text());
        prepared = count;
        const QPointF *chunk = samples.constData() + done;
        for (int i = 0; i < count; ++i) {
            qint64 t = 0;
            sampleTime(chunk[i], t);
            query.bindValue(3 * i, tag);
            query.bindValue(3 * i + 1, t);
            query.bindValue(3 * i + 2, chunk[i].y());
        }
        if (!query.exec())
            return fail(query.lastError().text());
        done += count;
    }
    return true;
}

// Merges the minutes of `samples` into the per-minute table.
bool HistoryPrivate::addMinutes(const QString &tag, const QVector<QPointF> &samples) const
{
    const std::map<qint64, MinuteSummary> summaries = summariesOf(samples);
    QSqlDatabase db = agent.database();
    const QString merge = minuteMergeClause(db, quotedName(db, minuteTable()));
    QSqlQuery query(db);
    int prepared = 0;
    for (auto it = summaries.cbegin(); it != summaries.cend();) {
        const int count =
            int(std::min<size_t>(size_t(std::distance(it, summaries.cend())), minutesPerInsert));
        if (count != prepared &&
            !query.prepare(
                QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax, tlow, thigh) "
                               "VALUES %2")
                    .arg(quotedName(db, minuteTable()),
                         placeholders(count, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"))) +
                merge))
            return fail(query.lastError().text());
        prepared = count;
        for (int i = 0; i < count; ++i, ++it)
            bindMinute(query, 8 * i, tag, it->first, it->second);
        if (!query.exec())
            return fail(query.lastError().text());
    }
    return true;
}

// Whether every one of `samples` has a time and a value; otherwise the agent's error names
// the first that has not.
bool HistoryPrivate::checkSamples(const QVector<QPointF> &samples) const
{
    for (int i = 0; i < samples.size(); ++i) {
        qint64 t = 0;
        if (!sampleTime(samples.at(i), t)) {
            return fail(QStringLiteral("appending to the history '%1' failed: sample %2 "
                                       "has no time in milliseconds (%3)")
                            .arg(tableName)
                            .arg(i)
                            .arg(samples.at(i).x()));
        }
        if (std::isnan(samples.at(i).y())) {
            return fail(QStringLiteral("appending to the history '%1' failed: sample %2 "
                                       "has no value (NaN)")
                            .arg(tableName)
                            .arg(i));
        }
    }
    return true;
}

bool HistoryPrivate::append(const QString &tag, const QVector<QPointF> &samples)
{
    if (!checkTable() || !checkSamples(samples) || !upgradeMinuteTable())
        return false;
    QSqlDatabase db = agent.database();
    if (!db.transaction()) {
        return fail(QStringLiteral("cannot start a transaction on '%1': %2")
                        .arg(tableName, db.lastError().text()));
    }
    QString failure;
    if (!addSamples(tag, samples) || !addMinutes(tag, samples))
        failure = agent.errorString();
    if (failure.isEmpty() && db.commit())
        return true;
    if (failure.isEmpty())
        failure = db.lastError().text();
    abandonTransaction(db);
    return fail(QStringLiteral("appending to the history '%1' failed: %2").arg(tableName, failure));
}

bool HistoryPrivate::summarize()
{
    if (!checkTable())
        return false;
    QSqlDatabase db = agent.database();
    QString failure;
    if (runAtomically(db, rebuildStatements(db, tableName, minuteTable()), failure))
        return true;
    return fail(QStringLiteral("summarizing the history '%1' failed: %2").arg(tableName, failure));
}
