#ifndef KELVORA_ALARMS_MALARMJOURNAL_H
#define KELVORA_ALARMS_MALARMJOURNAL_H

#include "kelvora_alarms_export.h"
#include "malarmevent.h"
#include "malarmstatus.h"
#include "malarmstore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class MAlarmEngine;
class MSqlDataAgent;
namespace kelvora::alarms {
struct JournalPrivate;
}

/// The alarm journal: every event of an engine, in order, and the status of every alarm, in
/// two tables of an SQL agent's database (an SQLite file by default, a shared PostgreSQL
/// database for a plant with several stations).
///
/// The events table ("alarm_events" by default) holds one row per event: `seq` (BIGINT,
/// primary key, the sequence number: 1, 2, 3... as the events were stored), `t` (BIGINT, ms
/// since 1970 UTC), `alarm`, `old_state` and `new_state` (the state names of
/// MAlarmEvent::stateName), `value` (DOUBLE PRECISION, NULL for none), `action`, `user_name`,
/// `comment` and `station` (texts, empty for none). The status table ("alarm_status") holds
/// one row per alarm: `alarm` (primary key), `state`, `process_state`, `shelving` ("no",
/// "for" or "once", MAlarmStatus::shelvingName), `shelved_until`, `suppressed` and
/// `out_of_service` (0 or 1), `changed_at`, `value`, `condition_since` (BIGINTs where not
/// said otherwise) and `seq`, the sequence number of the alarm's last event.
///
/// store() writes one engine step in one transaction: the events with the next sequence
/// numbers, and each alarm's status row only where it still is the one this journal last
/// stored or read for it (its `seq` unchanged); where it is not, another station stored an
/// event of the alarm first, and nothing of the step is stored. Writers take turns (SQLite's
/// write lock, a table lock on PostgreSQL), so that sequence numbers follow the order of the
/// commits and have no gaps. On PostgreSQL the
/// same transaction notifies the journal's channel (the events table's name); the journals of
/// the other stations read the new events and emit eventsArrived().
///
/// Every row read is checked before it is used: state names, numbers, NULLs and the length of
/// texts (each read no longer than its limit); a row that does not fit is an error naming the
/// table, the row and the column, never a value made up. Texts are bounded: alarm names,
/// users and stations to maxNameLength characters, comments to maxCommentLength (a longer
/// comment is stored cut to it, the others are refused).
///
/// The journal uses the agent's connection and does not own the agent, which must outlive
/// it. Errors are errorString(); they never show a password.
class KELVORA_ALARMS_EXPORT MAlarmJournal : public QObject, public MAlarmStore
{
    Q_OBJECT

public:
    /// The journal in the tables `eventsTable` and `statusTable` of the database `agent` is
    /// connected to.
    explicit MAlarmJournal(MSqlDataAgent &agent,
                           const QString &eventsTable = QStringLiteral("alarm_events"),
                           const QString &statusTable = QStringLiteral("alarm_status"),
                           QObject *parent = nullptr);
    /// Leaves the tables as they are.
    ~MAlarmJournal() override;

    /// The name of the events table.
    QString eventsTable() const;
    /// The name of the status table.
    QString statusTable() const;

    /// Creates both tables (and the index of the events by time) where they do not exist yet,
    /// then checks them as check() does. False with errorString() when a table exists that
    /// does not fit, naming the table and the column.
    bool create();
    /// Checks that both tables exist with their columns of fitting types. False with
    /// errorString() naming the table and what it lacks. The other calls check once, too, and
    /// again after a call that failed (when the agent also opens a lost connection again).
    bool check();

    /// Stores one engine step (see the class and MAlarmStore): all of it or, on a conflict
    /// or an error, nothing. Events whose texts exceed their limits, or whose states are not
    /// states, are refused before anything is written; a comment beyond maxCommentLength is
    /// cut to it in `events`.
    bool store(QVector<MAlarmEvent> &events, const QVector<MAlarmStatus> &statuses,
               QStringList *conflicts, QString *error) override;
    /// The stored status of every alarm, by name, at most maxAlarms of them. The journal
    /// takes them as what it last read.
    bool statuses(QVector<MAlarmStatus> *statuses, QString *error) override;

    /// At most `limit` events (1 to maxReadRows) from the sequence number `fromSequence` on,
    /// in order. Empty, with `*ok` false and errorString(), on a bad row or a failed read.
    QVector<MAlarmEvent> read(qint64 fromSequence, int limit, bool *ok = nullptr) const;
    /// At most `limit` events with times from `fromMs` to `toMs` (both included) and
    /// sequence numbers from `fromSequence` on, in the order of their sequence numbers: the
    /// next page starts after the last sequence number of the previous one.
    QVector<MAlarmEvent> readTimes(qint64 fromMs, qint64 toMs, qint64 fromSequence, int limit,
                                   bool *ok = nullptr) const;
    /// The number of stored events; -1 with errorString() when the count fails.
    qint64 count() const;
    /// The number of stored events with times from `fromMs` to `toMs`; -1 on failure.
    qint64 count(qint64 fromMs, qint64 toMs) const;
    /// The highest stored sequence number, 0 for an empty journal; -1 on failure.
    qint64 lastSequence() const;

    /// Brings `engine`, whose store this journal is, up to what the other stations stored:
    /// the engine takes the stored status of every alarm (MAlarmEngine::restore) at its
    /// current time. False with errorString() when the engine's store is another, or the
    /// restore fails. Hosts call it from eventsArrived() on PostgreSQL.
    bool sync(MAlarmEngine &engine);

    /// What the last call that failed found wrong.
    QString errorString() const;

    /// The longest alarm name, user name, station and action, in characters.
    static constexpr int maxNameLength = 200;
    /// The longest comment, in characters.
    static constexpr int maxCommentLength = 2000;
    /// The most events one read gives.
    static constexpr int maxReadRows = 100000;
    /// The most status rows statuses() reads.
    static constexpr int maxAlarms = 1000000;

signals:
    /// Another station stored events on the same PostgreSQL journal: `events`, in order (at
    /// most maxReadRows at a time), read after its notification.
    void eventsArrived(const QVector<MAlarmEvent> &events);

private:
    friend struct kelvora::alarms::JournalPrivate;
    std::unique_ptr<kelvora::alarms::JournalPrivate> d;
};

#endif
