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

QString levelMergeClause(const QSqlDatabase &db, const QString &levelName)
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
        .arg(levelName, least, greatest);
}

namespace {

// The rows of the level whose rows span `unit` from the rows of `samples` (quoted) that
// `where` selects: per tag and unit, the rows ranked from the lowest and from the highest
// value, the earlier first at a tie, so that rank 1 gives the time of each extreme.
QString levelSelect(const QString &samples, qint64 unit, const QString &where)
{
    return QStringLiteral(
               "SELECT tag, b, MIN(t), MAX(t), MIN(value), MAX(value), "
               "MIN(CASE WHEN low = 1 THEN t END), MIN(CASE WHEN high = 1 THEN t END) FROM "
               "(SELECT tag, t / %2 AS b, t, value, "
               "ROW_NUMBER() OVER (PARTITION BY tag, t / %2 ORDER BY value, t) AS low, "
               "ROW_NUMBER() OVER (PARTITION BY tag, t / %2 ORDER BY value DESC, t) AS high "
               "FROM %1%3) s WHERE true GROUP BY tag, b")
        .arg(samples)
        .arg(unit)
        .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

// The statements that build the level table `levelName` (quoted) again from the rows of
// `samples` (quoted). Where retention removed rows before `rawFrom` (`retained`), the rows of
// the units before it stay as they are, and the unit across it takes the rows still there
// on top of what it holds.
QStringList levelRebuild(const QSqlDatabase &db, const QString &samples, const QString &levelName,
                         qint64 unit, bool retained, qint64 rawFrom)
{
    const QString insert =
        QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax, tlow, thigh) ")
            .arg(levelName);
    if (!retained) {
        return {QStringLiteral("DELETE FROM %1").arg(levelName),
                insert + levelSelect(samples, unit, QString())};
    }
    const qint64 b = rawFrom / unit;
    const auto [first, last] = unitSpan(b, unit);
    return {
        QStringLiteral("DELETE FROM %1 WHERE b > %2").arg(levelName).arg(b),
        insert + levelSelect(samples, unit, QStringLiteral("t > %1").arg(last)),
        insert +
            levelSelect(samples, unit, QStringLiteral("t >= %1 AND t <= %2").arg(first).arg(last)) +
            levelMergeClause(db, levelName),
    };
}

// Runs `statements` on `db` in turn; false with `failure` at the first that fails.
bool runAll(QSqlDatabase &db, const QStringList &statements, QString &failure)
{
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            failure = query.lastError().text();
            return false;
        }
    }
    return true;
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

bool MSqlHistory::summarize()
{
    return d->summarize();
}

QString HistoryPrivate::minuteTable() const
{
    return levelTable(historyLevels[0]);
}

QString HistoryPrivate::levelTable(const HistoryLevel &level) const
{
    return tableName + QLatin1String(level.suffix);
}

QString HistoryPrivate::tagsTable() const
{
    return tableName + QStringLiteral("_tags");
}

QString HistoryPrivate::sourcesTable() const
{
    return tableName + QStringLiteral("_sources");
}

QString HistoryPrivate::metaTable() const
{
    return tableName + QStringLiteral("_meta");
}

bool HistoryPrivate::checkTable() const
{
    if (!ensureConnected())
        return false;
    if (!tableExists(tableName)) {
        return fail(
            QStringLiteral("the database has no history table '%1' (see MSqlHistory::create)")
                .arg(tableName));
    }
    return true;
}

// Whether the database has the table `name`; a catalogue that cannot be read says no.
bool HistoryPrivate::tableExists(const QString &name) const
{
    QSqlDatabase db = agent.database();
    SqlTable columns;
    QString error;
    return readTable(db, name, columns, error);
}

bool HistoryPrivate::beginTransaction(QSqlDatabase &db) const
{
    if (db.transaction())
        return true;
    return fail(QStringLiteral("cannot start a transaction on '%1': %2")
                    .arg(tableName, db.lastError().text()));
}

bool HistoryPrivate::create()
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = agent.database();
    if (!beginTransaction(db))
        return false;
    QString failure;
    if (prepareTables(db, true, failure) && db.commit())
        return true;
    if (failure.isEmpty())
        failure = db.lastError().text();
    abandonTransaction(db);
    return fail(
        QStringLiteral("cannot create the history tables '%1': %2").arg(tableName, failure));
}

// Whether the table exists (`exists`), and whether it and every table beside it have what
// this version writes (`current`), from one look at the catalogue; on PostgreSQL also
// whether the table is partitioned, and when its oid changed (the table was made again),
// the partitions known are forgotten. False with `failure` when the catalogue cannot be read.
bool HistoryPrivate::probeTables(QSqlDatabase &db, bool &exists, bool &current, QString &failure)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QVariantList names;
    const bool postgres = isPostgres(db);
    const auto name = [&](const QString &table) {
        return postgres ? QVariant(quotedName(db, table)) : QVariant(table);
    };
    names << name(minuteTable()) << name(levelTable(historyLevels[1]))
          << name(levelTable(historyLevels[2])) << name(tagsTable()) << name(sourcesTable())
          << name(metaTable()) << name(tableName);
    const QString statement =
        postgres ? QStringLiteral(
                       "SELECT c.oid::bigint, c.relkind = 'p', "
                       "(SELECT COUNT(*) FROM pg_attribute a WHERE a.attrelid = c.oid AND "
                       "a.attname = 'quality' AND NOT a.attisdropped) + "
                       "(SELECT COUNT(*) FROM pg_attribute a WHERE a.attrelid = to_regclass(?) "
                       "AND a.attname IN ('tlow', 'thigh') AND NOT a.attisdropped) + "
                       "(SELECT COUNT(*) FROM unnest(ARRAY[to_regclass(?), to_regclass(?), "
                       "to_regclass(?), to_regclass(?), to_regclass(?)]) r WHERE r IS NOT NULL) "
                       "FROM pg_class c WHERE c.oid = to_regclass(?)")
                 : QStringLiteral(
                       "SELECT 0, 0, (SELECT COUNT(*) FROM pragma_table_info(m.name) WHERE name = "
                       "'quality') + (SELECT COUNT(*) FROM pragma_table_info(?) WHERE name IN "
                       "('tlow', 'thigh')) + (SELECT COUNT(*) FROM sqlite_master WHERE type = "
                       "'table' AND name COLLATE NOCASE IN (?, ?, ?, ?, ?)) FROM sqlite_master m "
                       "WHERE m.type = 'table' AND m.name = ? COLLATE NOCASE");
    if (!execPrepared(query, statement, names)) {
        failure = query.lastError().text();
        return false;
    }
    exists = query.next();
    current = false;
    if (!exists)
        return true;
    qint64 oid = 0;
    qint64 count = 0;
    current = integerValue(query.value(2), count) && count == 8;
    if (postgres && integerValue(query.value(0), oid) && oid != tableOid) {
        tableOid = oid;
        partitioned = query.value(1).toBool();
        monthsRead = false;
        months.clear();
    }
    return true;
}

// Readies the tables for a write in the open transaction of `db`: when the catalogue shows
// anything of this version missing, makes or upgrades it. False with `failure` when the table
// does not exist or a step fails.
bool HistoryPrivate::writeTablesReady(QSqlDatabase &db, QString &failure)
{
    bool exists = false;
    bool current = false;
    if (!probeTables(db, exists, current, failure))
        return false;
    if (!exists) {
        failure = QStringLiteral("the database has no history table '%1' (see "
                                 "MSqlHistory::create)")
                      .arg(tableName);
        return false;
    }
    return current || prepareTables(db, false, failure);
}

// Makes the tables that are missing and upgrades those of earlier versions, in the open
// transaction of `db`: the table itself only with `makeTable` (else its absence is an error),
// on PostgreSQL partitioned by month with a DEFAULT partition; a table without `quality`
// gets it; a per-minute table without the times of its extremes gets them; a level made
// beside rows already stored, or upgraded, is built from them; a tags table made beside them
// counts them as samples and points. False with `failure` when a step fails.
bool HistoryPrivate::prepareTables(QSqlDatabase &db, bool makeTable, QString &failure)
{
    SqlTable table;
    const bool hadTable = readTable(db, tableName, table, failure);
    if (!hadTable && !makeTable) {
        failure = QStringLiteral("the database has no history table '%1' (see "
                                 "MSqlHistory::create)")
                      .arg(tableName);
        return false;
    }
    failure.clear();
    const bool postgres = isPostgres(db);
    const QString samples = quotedName(db, tableName);
    QStringList statements;
    if (!hadTable) {
        statements << QStringLiteral("CREATE TABLE %1 (tag TEXT NOT NULL, t BIGINT NOT NULL, "
                                     "value DOUBLE PRECISION NOT NULL, quality SMALLINT NOT "
                                     "NULL DEFAULT 0)%2")
                          .arg(samples,
                               postgres ? QStringLiteral(" PARTITION BY RANGE (t)") : QString());
        if (postgres) {
            statements << QStringLiteral("CREATE TABLE %1 PARTITION OF %2 DEFAULT")
                              .arg(quotedName(db, tableName + QStringLiteral("_pother")), samples);
        }
    } else if (table.indexOf(QStringLiteral("quality")) < 0) {
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN quality SMALLINT NOT NULL "
                                     "DEFAULT 0")
                          .arg(samples);
    }
    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (tag, t, value)")
                      .arg(quotedName(db, tableName + QStringLiteral("_range")), samples);
    bool retained = false;
    qint64 rawFrom = 0;
    if (tableExists(metaTable()) && !readRawFrom(db, retained, rawFrom, failure))
        return false;
    for (const HistoryLevel &level : historyLevels) {
        const QString levelName = quotedName(db, levelTable(level));
        SqlTable columns;
        QString missing;
        const bool hadLevel = readTable(db, levelTable(level), columns, missing);
        QStringList upgrade;
        if (!hadLevel) {
            statements << QStringLiteral(
                              "CREATE TABLE %1 (tag TEXT NOT NULL, b BIGINT NOT NULL, tmin "
                              "BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE PRECISION NOT "
                              "NULL, vmax DOUBLE PRECISION NOT NULL, tlow BIGINT, thigh BIGINT, "
                              "PRIMARY KEY (tag, b))")
                              .arg(levelName);
        }
        for (const QString &column : {QStringLiteral("tlow"), QStringLiteral("thigh")}) {
            if (hadLevel && columns.indexOf(column) < 0) {
                upgrade
                    << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BIGINT").arg(levelName, column);
            }
        }
        statements << upgrade;
        if (hadTable && (!hadLevel || !upgrade.isEmpty()))
            statements << levelRebuild(db, samples, levelName, level.unit, retained, rawFrom);
    }
    if (!tableExists(tagsTable())) {
        const QString tags = quotedName(db, tagsTable());
        statements << QStringLiteral("CREATE TABLE %1 (tag TEXT PRIMARY KEY, samples BIGINT NOT "
                                     "NULL DEFAULT 0, points BIGINT NOT NULL DEFAULT 0, tail_t "
                                     "BIGINT, tail_value DOUBLE PRECISION, tail_quality SMALLINT)")
                          .arg(tags);
        if (hadTable) {
            statements << QStringLiteral("INSERT INTO %1 (tag, samples, points) SELECT tag, "
                                         "COUNT(*), COUNT(*) FROM %2 GROUP BY tag")
                              .arg(tags, samples);
        }
    }
    statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (source TEXT PRIMARY KEY, "
                                 "sequence BIGINT NOT NULL)")
                      .arg(quotedName(db, sourcesTable()))
               << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY, value "
                                 "TEXT NOT NULL)")
                      .arg(quotedName(db, metaTable()));
    return runAll(db, statements, failure);
}

// The time before which retention removed rows, from the open `db`: `found` false when it
// never did. False with `failure` when the read fails or the row does not hold a time.
bool HistoryPrivate::readRawFrom(QSqlDatabase &db, bool &found, qint64 &rawFrom,
                                 QString &failure) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execPrepared(query,
                      QStringLiteral("SELECT value FROM %1 WHERE name = 'raw_from'")
                          .arg(quotedName(db, metaTable())),
                      {})) {
        failure = query.lastError().text();
        return false;
    }
    found = query.next();
    if (!found)
        return true;
    bool number = false;
    const QVariant value = query.value(0);
    rawFrom = value.toString().toLongLong(&number);
    if (!number) {
        failure = QStringLiteral("the row 'raw_from' of '%1' holds no time in milliseconds")
                      .arg(metaTable());
        return false;
    }
    return true;
}

bool HistoryPrivate::summarize()
{
    if (!checkTable())
        return false;
    QSqlDatabase db = agent.database();
    if (!beginTransaction(db))
        return false;
    QString failure;
    bool retained = false;
    qint64 rawFrom = 0;
    bool done = prepareTables(db, false, failure) && readRawFrom(db, retained, rawFrom, failure);
    for (const HistoryLevel &level : historyLevels) {
        done = done &&
               runAll(db,
                      levelRebuild(db, quotedName(db, tableName), quotedName(db, levelTable(level)),
                                   level.unit, retained, rawFrom),
                      failure);
    }
    if (done && db.commit())
        return true;
    if (failure.isEmpty())
        failure = db.lastError().text();
    abandonTransaction(db);
    return fail(QStringLiteral("summarizing the history '%1' failed: %2").arg(tableName, failure));
}
