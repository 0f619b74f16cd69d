#include "msqlhistory.h"

#include "msqldataagent.h"
#include "sqlcolumns_p.h"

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
#include <vector>

namespace {

// The error of a history read of `tag` whose `query` failed: false, the reason in the agent.
bool readFailed(MSqlDataAgent &agent, const QString &tag, const QSqlQuery &query)
{
    return agent.fail(QStringLiteral("reading the history of '%1' failed: %2")
                          .arg(tag, query.lastError().text()));
}

// Up to this many samples per pixel column a read gives every sample.
constexpr int samplesPerColumn = 4;
// The span of a row of the per-minute table.
constexpr qint64 minuteMs = 60000;

QString quotedName(const QSqlDatabase &db, const QString &name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The first and last time and the extremes of what fell into one pixel column.
struct Bucket
{
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void add(qint64 firstTime, qint64 lastTime, double lowest, double highest)
    {
        first = std::min(first, firstTime);
        last = std::max(last, lastTime);
        low = std::min(low, lowest);
        high = std::max(high, highest);
    }

    // The bucket's points: the minimum at the first time, the maximum at the last.
    void appendTo(QVector<QPointF> &points) const
    {
        if (first > last)
            return;
        points.append(QPointF(double(first), low));
        if (last != first)
            points.append(QPointF(double(last), high));
    }
};

} // namespace

MSqlHistory::MSqlHistory(MSqlDataAgent &agent, const QString &table)
    : agent(agent), tableName(table)
{
}

QString MSqlHistory::table() const
{
    return tableName;
}

QString MSqlHistory::minuteTable() const
{
    return tableName + QStringLiteral("_minute");
}

bool MSqlHistory::checkTable() const
{
    if (!agent.ensureConnected())
        return false;
    QSqlDatabase db = agent.database();
    SqlTable columns;
    QString error;
    if (!readTable(db, tableName, columns, error)) {
        return agent.fail(
            QStringLiteral("the database has no history table '%1' (see MSqlHistory::create)")
                .arg(tableName));
    }
    return true;
}

bool MSqlHistory::create()
{
    if (!agent.ensureConnected())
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
                       "PRIMARY KEY (tag, b))")
            .arg(quotedName(db, minuteTable())),
    };
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            return agent.fail(QStringLiteral("cannot create the history table '%1': %2")
                                  .arg(tableName, query.lastError().text()));
        }
    }
    return true;
}

// Merges the minutes of `samples` into the per-minute table.
bool MSqlHistory::addMinutes(const QString &tag, const QVector<QPointF> &samples) const
{
    std::map<qint64, Bucket> buckets;
    for (const QPointF &sample : samples) {
        const qint64 t = std::llround(sample.x());
        buckets[t / minuteMs].add(t, t, sample.y(), sample.y());
    }
    QSqlDatabase db = agent.database();
    const QString minutes = quotedName(db, minuteTable());
    const QString least = isPostgres(db) ? QStringLiteral("LEAST") : QStringLiteral("MIN");
    const QString greatest = isPostgres(db) ? QStringLiteral("GREATEST") : QStringLiteral("MAX");
    QSqlQuery query(db);
    const bool prepared =
        query.prepare(QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax) VALUES "
                                     "(?, ?, ?, ?, ?, ?) ON CONFLICT (tag, b) DO UPDATE SET "
                                     "tmin = %2(%1.tmin, excluded.tmin), "
                                     "tmax = %3(%1.tmax, excluded.tmax), "
                                     "vmin = %2(%1.vmin, excluded.vmin), "
                                     "vmax = %3(%1.vmax, excluded.vmax)")
                          .arg(minutes, least, greatest));
    if (!prepared)
        return agent.fail(query.lastError().text());
    for (const auto &[minute, bucket] : buckets) {
        query.bindValue(0, tag);
        query.bindValue(1, minute);
        query.bindValue(2, bucket.first);
        query.bindValue(3, bucket.last);
        query.bindValue(4, bucket.low);
        query.bindValue(5, bucket.high);
        if (!query.exec())
            return agent.fail(query.lastError().text());
    }
    return true;
}

bool MSqlHistory::append(const QString &tag, const QVector<QPointF> &samples)
{
    if (!checkTable())
        return false;
    QSqlDatabase db = agent.database();
    if (!db.transaction()) {
        return agent.fail(QStringLiteral("cannot start a transaction on '%1': %2")
                              .arg(tableName, db.lastError().text()));
    }
    QString failure;
    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("INSERT INTO %1 (tag, t, value) VALUES (?, ?, ?)")
                               .arg(quotedName(db, tableName))))
            failure = query.lastError().text();
        for (int i = 0; failure.isEmpty() && i < samples.size(); ++i) {
            query.bindValue(0, tag);
            query.bindValue(1, static_cast<qint64>(std::llround(samples.at(i).x())));
            query.bindValue(2, samples.at(i).y());
            if (!query.exec())
                failure = query.lastError().text();
        }
        if (failure.isEmpty() && !addMinutes(tag, samples))
            failure = agent.errorText();
        if (failure.isEmpty() && db.commit())
            return true;
        if (failure.isEmpty())
            failure = db.lastError().text();
        abandonTransaction(db);
    }
    return agent.fail(
        QStringLiteral("appending to the history '%1' failed: %2").arg(tableName, failure));
}

bool MSqlHistory::summarize()
{
    if (!checkTable())
        return false;
    QSqlDatabase db = agent.database();
    if (!db.transaction()) {
        return agent.fail(QStringLiteral("cannot start a transaction on '%1': %2")
                              .arg(tableName, db.lastError().text()));
    }
    const QString minutes = quotedName(db, minuteTable());
    const QStringList statements = {
        QStringLiteral("DELETE FROM %1").arg(minutes),
        QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax) SELECT tag, t / %3, "
                       "MIN(t), MAX(t), MIN(value), MAX(value) FROM %2 GROUP BY tag, t / %3")
            .arg(minutes, quotedName(db, tableName))
            .arg(minuteMs),
    };
    QString failure;
    {
        QSqlQuery query(db);
        for (int i = 0; failure.isEmpty() && i < statements.size(); ++i) {
            if (!query.exec(statements.at(i)))
                failure = query.lastError().text();
        }
        if (failure.isEmpty() && db.commit())
            return true;
        if (failure.isEmpty())
            failure = db.lastError().text();
        abandonTransaction(db);
    }
    return agent.fail(
        QStringLiteral("summarizing the history '%1' failed: %2").arg(tableName, failure));
}

QVector<QPointF> MSqlHistory::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                   bool *ok) const
{
    QVector<QPointF> points;
    bool done = false;
    if (columns < 1 || toMs < fromMs ||
        toMs - fromMs >= std::numeric_limits<qint64>::max() / columns) {
        agent.fail(QStringLiteral("a history read needs at least one column and a range that "
                                  "does not end before it starts"));
    } else if (checkTable()) {
        const int limit = columns * samplesPerColumn;
        done = readEvery(tag, fromMs, toMs, limit, points);
        if (done && points.size() > limit) {
            points.clear();
            const bool minutesServe = fromMs >= 0 && (toMs - fromMs + 1) / columns >= 2 * minuteMs;
            done = minutesServe ? readMinutes(tag, fromMs, toMs, columns, points)
                                : readBuckets(tag, fromMs, toMs, columns, points);
        }
    }
    if (!done)
        points.clear();
    if (ok)
        *ok = done;
    return points;
}

// Reads up to `limit` + 1 samples: one more than `limit` says the range holds more.
bool MSqlHistory::readEvery(const QString &tag, qint64 fromMs, qint64 toMs, int limit,
                            QVector<QPointF> &points) const
{
    QSqlDatabase db = agent.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execPrepared(query,
                      QStringLiteral("SELECT t, value FROM %1 WHERE tag = ? AND t >= ? AND "
                                     "t <= ? ORDER BY t LIMIT %2")
                          .arg(quotedName(db, tableName))
                          .arg(limit + 1),
                      {tag, fromMs, toMs})) {
        return readFailed(agent, tag, query);
    }
    while (query.next()) {
        points.append(
            QPointF(static_cast<double>(query.value(0).toLongLong()), query.value(1).toDouble()));
    }
    return true;
}

bool MSqlHistory::readBuckets(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                              QVector<QPointF> &points) const
{
    QSqlDatabase db = agent.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Bucket b covers the times from + b * span / columns up to the next bucket's start.
    if (!execPrepared(
            query,
            QStringLiteral("SELECT MIN(t), MAX(t), MIN(value), MAX(value) FROM "
                           "(SELECT (t - ?) * ? / ? AS b, t, value FROM %1 "
                           "WHERE tag = ? AND t >= ? AND t <= ?) s "
                           "GROUP BY b ORDER BY b")
                .arg(quotedName(db, tableName)),
            {fromMs, static_cast<qint64>(columns), toMs - fromMs + 1, tag, fromMs, toMs})) {
        return readFailed(agent, tag, query);
    }
    points.reserve(2 * columns);
    while (query.next()) {
        Bucket bucket;
        bucket.add(query.value(0).toLongLong(), query.value(1).toLongLong(),
                   query.value(2).toDouble(), query.value(3).toDouble());
        bucket.appendTo(points);
    }
    return true;
}

// The whole minutes inside the range from the per-minute table, the partial minutes at its
// ends sample by sample, gathered into the pixel columns.
bool MSqlHistory::readMinutes(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                              QVector<QPointF> &points) const
{
    const qint64 span = toMs - fromMs + 1;
    const qint64 firstMinute = (fromMs + minuteMs - 1) / minuteMs;
    const qint64 endMinute = (toMs + 1) / minuteMs;
    std::vector<Bucket> buckets(static_cast<size_t>(columns));
    auto bucketAt = [&](qint64 t) -> Bucket & {
        return buckets[static_cast<size_t>((t - fromMs) * columns / span)];
    };

    QSqlDatabase db = agent.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString edges = QStringLiteral("SELECT t, value FROM %1 WHERE tag = ? AND "
                                         "((t >= ? AND t < ?) OR (t >= ? AND t <= ?))")
                              .arg(quotedName(db, tableName));
    bool ok = execPrepared(query, edges,
                           {tag, fromMs, firstMinute * minuteMs, endMinute * minuteMs, toMs});
    while (ok && query.next()) {
        const qint64 t = query.value(0).toLongLong();
        const double value = query.value(1).toDouble();
        bucketAt(t).add(t, t, value, value);
    }
    if (ok) {
        ok = execPrepared(query,
                          QStringLiteral("SELECT tmin, tmax, vmin, vmax FROM %1 WHERE tag = ? "
                                         "AND b >= ? AND b < ?")
                              .arg(quotedName(db, minuteTable())),
                          {tag, firstMinute, endMinute});
    }
    while (ok && query.next()) {
        const qint64 first = query.value(0).toLongLong();
        bucketAt(first).add(first, query.value(1).toLongLong(), query.value(2).toDouble(),
                            query.value(3).toDouble());
    }
    if (!ok) {
        return readFailed(agent, tag, query);
    }
    points.reserve(2 * columns);
    for (const Bucket &bucket : buckets)
        bucket.appendTo(points);
    return true;
}
