#ifndef KELVORA_ALARMS_MALARMJOURNAL_P_H
#define KELVORA_ALARMS_MALARMJOURNAL_P_H

#include "malarmevent.h"
#include "malarmjournal.h"
#include "malarmstatus.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class MSqlDataAgent;

namespace kelvora {
namespace alarms {

// The columns of the two tables, in the order the journal writes and reads them.
struct JournalColumn
{
    const char *name;
    // The declared type create() gives it.
    const char *declared;
    // The value-type code a fitting column has (Qt 5's QVariant::Type number).
    int valueType;
};

// The private part of MAlarmJournal.
struct JournalPrivate
{
    JournalPrivate(MAlarmJournal *journal, MSqlDataAgent &agent, const QString &events,
                   const QString &status);

    MAlarmJournal *q;
    MSqlDataAgent &agent;
    QString eventsTable;
    QString statusTable;
    // The channel of the journal's notifications on PostgreSQL.
    QString channel;
    mutable QString lastError;
    mutable bool checked = false;
    // Per alarm, the sequence number of its last event in the status row this journal last
    // stored or read: what a step expects to find there.
    QHash<QString, qint64> known;
    // The highest sequence number the journal has seen of others' events.
    qint64 seenSequence = 0;
    // Sequence numbers of this journal's own events above seenSequence.
    QSet<qint64> ownSequences;
    // The driver whose notifications the journal takes.
    QPointer<QSqlDriver> listenedDriver;

    QSqlDatabase database() const;
    bool isPostgres() const;
    QString quoted(const QString &name) const;
    bool fail(const QString &message) const;
    bool failQuery(const QString &what, const QSqlQuery &query) const;
    // Checks the tables once, and after a failed call again; listens on PostgreSQL.
    bool ensureChecked();
    bool checkTable(const QString &table, const JournalColumn *columns, int count) const;
    void listen();

    // Writing (malarmjournal.cpp).
    bool checkEvents(QVector<MAlarmEvent> &events) const;
    bool begin();
    void rollBack();
    bool readLastSequence(qint64 *last) const;
    bool nextSequence(qint64 *next);
    bool writeStatuses(const QVector<MAlarmStatus> &statuses,
                       const QHash<QString, qint64> &lastEvents, QStringList *conflicts);
    bool writeEvents(const QVector<MAlarmEvent> &events, qint64 first);
    bool writeRows(const QString &table, const QString &statement, int columns, int count,
                   const std::function<void(QSqlQuery &, int)> &bind, qint64 *affected);
    bool notifyOthers(qint64 last);
    void noteOwnEvents(qint64 first, qint64 last);
    bool commit();

    // Reading (alarmjournalread.cpp): statements whose columns are bounded before they are
    // read, and the checks of each row.
    QString boundedText(const char *column, int limit) const;
    QString boundedNumber(const char *column) const;
    QString eventColumns() const;
    QString statusColumns() const;
    bool readEvents(const QString &where, const QVariantList &values, int limit,
                    QVector<MAlarmEvent> *events);
    bool eventFromRow(const QSqlQuery &query, int row, MAlarmEvent *event) const;
    bool statusFromRow(const QSqlQuery &query, int row, MAlarmStatus *status,
                       qint64 *sequence) const;
    bool readStatuses(QVector<MAlarmStatus> *statuses, QHash<QString, qint64> *sequences) const;
    qint64 countWhere(const QString &where, const QVariantList &values);
    void readOthers();
};

// What is wrong with `value` as an integer read from the database, or empty with `*out` set;
// SQLite's and PostgreSQL's drivers give integers of several types.
QString integerProblem(const QVariant &value, qint64 *out);

// A value as the journal stores it: a number as a double (a boolean as 0 or 1), none as NULL.
QVariant storedValue(const QVariant &value);

} // namespace alarms
} // namespace kelvora

#endif
