#ifndef KELVORA_SQL_HISTORY_P_H
#define KELVORA_SQL_HISTORY_P_H

#include "msqldataagent_p.h"

#include <QPointF>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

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

// The minute of the per-minute table that holds `t`; as SQL divides, towards zero.
inline qint64 minuteOf(qint64 t)
{
    return t / minuteMs;
}

// The first and last time of minute `b`. Minute 0 holds the times from -59999 to 59999.
inline std::pair<qint64, qint64> minuteSpan(qint64 b)
{
    const qint64 start = b * minuteMs;
    return {b > 0 ? start : start - (minuteMs - 1), b < 0 ? start : start + (minuteMs - 1)};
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

// True when the per-minute table `minutes` has the times of its extremes.
bool minutesHaveExtremeTimes(QSqlDatabase &db, const QString &minutes);

// The private part of MSqlHistory.
struct HistoryPrivate
{
    HistoryPrivate(MSqlDataAgent &agent, const QString &table) : agent(agent), tableName(table) {}

    // Records `message` as the agent's error; returns false.
    bool fail(const QString &message) const { return DataAgentPrivate::get(agent).fail(message); }
    bool ensureConnected() const { return DataAgentPrivate::get(agent).ensureConnected(); }
    bool readFailed(const QString &tag, const QSqlQuery &query) const;

    bool create();
    bool append(const QString &tag, const QVector<QPointF> &samples);
    bool summarize();
    QVector<QPointF> read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                          bool *ok) const;
    QVector<QVector<QPointF>> read(const QStringList &tags, qint64 fromMs, qint64 toMs, int columns,
                                   bool *ok) const;

    bool checkRead(qint64 fromMs, qint64 toMs, int columns) const;
    bool minutesServe() const;
    bool readCurve(const QString &tag, qint64 fromMs, qint64 toMs, int columns, bool byMinute,
                   QVector<QPointF> &points) const;
    bool readEvery(const QString &tag, qint64 fromMs, qint64 toMs, int limit,
                   QVector<QPointF> &points, bool &more) const;
    bool readColumnExtremes(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                            bool minutesHelp, QVector<QPointF> &points) const;
    bool checkTable() const;
    bool upgradeMinuteTable();
    bool checkSamples(const QVector<QPointF> &samples) const;
    bool addSamples(const QString &tag, const QVector<QPointF> &samples) const;
    bool addMinutes(const QString &tag, const QVector<QPointF> &samples) const;
    QString minuteTable() const;

    MSqlDataAgent &agent;
    QString tableName;
};

} // namespace kelvora::sql

#endif
