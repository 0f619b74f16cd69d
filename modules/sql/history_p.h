#ifndef KELVORA_SQL_HISTORY_P_H
#define KELVORA_SQL_HISTORY_P_H

#include "mhistorysample.h"
#include "msqldataagent_p.h"
#include "msqlhistory.h"

#include <QPointF>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class MHistoryBatch;
class MSqlDataAgent;
class QSqlDatabase;
class QVariant;

// What the tables side (msqlhistory.cpp) and the read side (historyread.cpp) of MSqlHistory
// share: the private part, the names of the tables and the units of the summary rows.
namespace kelvora::sql {

// The span of a row of the per-minute table.
constexpr qint64 minuteMs = 60000;

// `name` quoted for the database's SQL.
QString quotedName(const QSqlDatabase &db, const QString &name);
bool isPostgres(const QSqlDatabase &db);
// `count` groups of `group` placeholders, "(?, ?), (?, ?)".
QString placeholders(int count, const QString &group);

// A whole number from the database: integer types only, so that text, a fraction or a NULL
// is not taken for a time.
bool integerValue(const QVariant &value, qint64 &out);
// A number from the database that a trend can draw: not NULL, not text, not NaN.
bool realValue(const QVariant &value, double &out);
// A stored quality: a whole number from Good to Bad.
bool qualityValue(const QVariant &value, MHistorySample::Quality &quality);

// The first and last time of unit `b` of `unit` milliseconds, as SQL divides, towards zero:
// unit 0 holds the times from -(unit - 1) to unit - 1. The units at the ends of time end there.
inline std::pair<qint64, qint64> unitSpan(qint64 b, qint64 unit)
{
    constexpr qint64 earliest = std::numeric_limits<qint64>::min();
    constexpr qint64 latest = std::numeric_limits<qint64>::max();
    const qint64 start = b * unit;
    const qint64 first =
        b > 0 ? start : (start < earliest + (unit - 1) ? earliest : start - (unit - 1));
    const qint64 last = b < 0 ? start : (start > latest - (unit - 1) ? latest : start + (unit - 1));
    return {first, last};
}

// A value and the time it occurs at; the lower of two values is the earlier at a tie.
struct Extreme
{
    qint64 t = 0;
    double value = 0;
};

inline bool lower(const Extreme &a, const Extreme &b)
{
    return a.value < b.value || (a.value == b.value && a.t < b.t);
}

inline bool higher(const Extreme &a, const Extreme &b)
{
    return a.value > b.value || (a.value == b.value && a.t < b.t);
}

// A summary level of the history: the end of its table's name and the span of its rows
// (b = t / unit, as SQL divides, towards zero).
struct HistoryLevel
{
    const char *suffix;
    qint64 unit;
};

constexpr HistoryLevel historyLevels[] = {
    {"_minute", minuteMs},
    {"_hour", 3600000},
    {"_day", 86400000},
};

// The clause of an INSERT into the level table `levelName` (quoted) that merges a row already
// there with the new one; every right-hand side sees the row as it was before.
QString levelMergeClause(const QSqlDatabase &db, const QString &levelName);

// What a read of the history found out about the tables before it reads (historyread.cpp).
struct ReadSetup;

// The private part of MSqlHistory.
struct HistoryPrivate
{
    HistoryPrivate(MSqlDataAgent &agent, const QString &table) : agent(agent), tableName(table) {}

    // Records `message` as the agent's error; returns false.
    bool fail(const QString &message) const { return DataAgentPrivate::get(agent).fail(message); }
    bool ensureConnected() const { return DataAgentPrivate::get(agent).ensureConnected(); }
    // Starts a transaction on `db`; false, with the agent's error naming the table, when it
    // cannot.
    bool beginTransaction(QSqlDatabase &db) const;
    bool readFailed(const QString &tag, const QSqlQuery &query) const;

    bool create();
    bool append(const QString &tag, const QVector<QPointF> &samples);
    bool summarize();
    QVector<QPointF> read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                          bool *ok) const;
    QVector<QVector<QPointF>> read(const QStringList &tags, qint64 fromMs, qint64 toMs, int columns,
                                   bool *ok) const;

    QVector<MHistorySample> readExtremes(const QString &tag, qint64 fromMs, qint64 toMs,
                                         int columns, bool *ok) const;
    bool readPoints(const QString &tag, qint64 fromMs, qint64 toMs,
                    const MSqlHistory::PointHandler &onPoint) const;
    bool checkRead(qint64 fromMs, qint64 toMs, int columns) const;
    bool connectForRead() const;
    bool prepareRead(ReadSetup &setup) const;
    bool readCurve(ReadSetup &setup, const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                   QVector<QPointF> &points) const;
    bool readColumnSamples(ReadSetup &setup, const QString &tag, qint64 fromMs, qint64 toMs,
                           int columns, QVector<MHistorySample> &points) const;
    bool streamPoints(ReadSetup &setup, const QString &tag, qint64 fromMs, qint64 toMs,
                      const MSqlHistory::PointHandler &onPoint) const;
    bool checkTable() const;
    QString minuteTable() const;

    // The tables (msqlhistory.cpp).
    QString levelTable(const HistoryLevel &level) const;
    QString tagsTable() const;
    QString sourcesTable() const;
    QString metaTable() const;
    bool tableExists(const QString &name) const;
    bool prepareTables(QSqlDatabase &db, bool makeTable, QString &failure);
    bool probeTables(QSqlDatabase &db, bool &exists, bool &current, QString &failure);
    bool writeTablesReady(QSqlDatabase &db, QString &failure);
    bool readRawFrom(QSqlDatabase &db, bool &found, qint64 &rawFrom, QString &failure) const;

    // The write side (historywrite.cpp).
    bool write(const MHistoryBatch &batch);
    bool append(const QString &tag, const QVector<MHistorySample> &points);
    bool checkBatch(const MHistoryBatch &batch) const;
    bool writeBatch(QSqlDatabase &db, const MHistoryBatch &batch, bool single, QString &failure);
    bool makePartitions(QSqlDatabase &db, const MHistoryBatch &batch, std::vector<qint64> &made,
                        QString &failure);
    bool readPartitions(QSqlDatabase &db, QString &failure);
    bool removeBefore(qint64 cutoffMs);
    bool dropPartitionsBefore(QSqlDatabase &db, qint64 cutoffMs, QString &failure);
    bool deleteRowsBefore(QSqlDatabase &db, qint64 cutoffMs, QString &failure);
    QString writeFailed(const QString &failure) const;
    bool tryWrite(QSqlDatabase &db, const MHistoryBatch &batch, bool &committing, QString &failure);
    bool isSingleStatement(const QSqlDatabase &db, const MHistoryBatch &batch) const;
    QSqlQuery *preparedQuery(QSqlDatabase &db, const QString &statement, QString &failure);
    void dropPrepared();

    MSqlDataAgent &agent;
    QString tableName;
    // Whether the last write() found its batch stored already.
    bool stored = false;
    // On PostgreSQL: whether the table is partitioned by month, the table's oid when that
    // was read, and the months (year * 12 + month - 1) whose partitions exist.
    bool partitioned = false;
    qint64 tableOid = 0;
    bool monthsRead = false;
    std::set<qint64> months;
    // The statements of write() kept prepared, by their text, on the opening
    // `preparedOpening` of the agent's connection, and whether the tables were found current
    // on it: a write after the first one costs no catalogue look and no parse.
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared;
    quint64 preparedOpening = 0;
    bool tablesReady = false;
};

} // namespace kelvora::sql

#endif
