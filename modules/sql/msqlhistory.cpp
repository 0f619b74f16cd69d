#include "msqlhistory.h"

#include "msqldataagent.h"
#include "sqlcolumns_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace {

// Up to this many samples per pixel column a read gives every sample.
constexpr int samplesPerColumn = 4;

QString quotedName(const QSqlDatabase &db, const QString &name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

} // namespace

MSqlHistory::MSqlHistory(MSqlDataAgent &agent, const QString &table)
    : agent(agent), tableName(table)
{
}

QString MSqlHistory::table() const
{
    return tableName;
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
    }
    if (failure.isEmpty() && db.commit())
        return true;
    if (failure.isEmpty())
        failure = db.lastError().text();
    db.rollback();
    return agent.fail(
        QStringLiteral("appending to the history '%1' failed: %2").arg(tableName, failure));
}

QVector<QPointF> MSqlHistory::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                   bool *ok) const
{
    QVector<QPointF> points;
    bool done = false;
    if (columns < 1 || toMs < fromMs) {
        agent.fail(QStringLiteral("a history read needs at least one column and a range that "
                                  "does not end before it starts"));
    } else if (checkTable()) {
        const int limit = columns * samplesPerColumn;
        done = readEvery(tag, fromMs, toMs, limit, points);
        if (done && points.size() > limit) {
            points.clear();
            done = readBuckets(tag, fromMs, toMs, columns, points);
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
    query.prepare(QStringLiteral("SELECT t, value FROM %1 WHERE tag = ? AND t >= ? AND t <= ? "
                                 "ORDER BY t LIMIT %2")
                      .arg(quotedName(db, tableName))
                      .arg(limit + 1));
    query.addBindValue(tag);
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    if (!query.exec()) {
        return agent.fail(QStringLiteral("reading the history of '%1' failed: %2")
                              .arg(tag, query.lastError().text()));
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
    query.prepare(QStringLiteral("SELECT MIN(value), MAX(value), MIN(t), MAX(t) FROM "
                                 "(SELECT (t - ?) * ? / ? AS b, t, value FROM %1 "
                                 "WHERE tag = ? AND t >= ? AND t <= ?) s GROUP BY b ORDER BY b")
                      .arg(quotedName(db, tableName)));
    query.addBindValue(fromMs);
    query.addBindValue(static_cast<qint64>(columns));
    query.addBindValue(toMs - fromMs + 1);
    query.addBindValue(tag);
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    if (!query.exec()) {
        return agent.fail(QStringLiteral("reading the history of '%1' failed: %2")
                              .arg(tag, query.lastError().text()));
    }
    points.reserve(2 * columns);
    while (query.next()) {
        const double first = static_cast<double>(query.value(2).toLongLong());
        const double last = static_cast<double>(query.value(3).toLongLong());
        points.append(QPointF(first, query.value(0).toDouble()));
        if (last != first)
            points.append(QPointF(last, query.value(1).toDouble()));
    }
    return true;
}
