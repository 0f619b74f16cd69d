#ifndef KELVORA_ALARMS_MALARMEVENT_H
#define KELVORA_ALARMS_MALARMEVENT_H

#include "kelvora_alarms_export.h"

#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

namespace kelvora::alarms {
class EventData;
}

/// One change of an alarm: a change of the state it shows, or an operator's action on it.
///
/// An engine makes one event for every change of an alarm's shown state, and one for every
/// operator action it takes; an action that leaves the shown state as it was (a shelve of
/// an alarm that is out of service) gives an event whose old and new states are equal.
/// Copies are cheap and independent.
class KELVORA_ALARMS_EXPORT MAlarmEvent
{
public:
    /// The states an alarm shows. The first four are the process states; the last three
    /// take precedence over them, out of service over suppressed over shelved.
    enum State
    {
        Normal,                 ///< Condition clear, nothing to acknowledge.
        Unacknowledged,         ///< Active, not yet acknowledged.
        Acknowledged,           ///< Active, acknowledged.
        ReturnedUnacknowledged, ///< Condition clear again, not yet acknowledged.
        Shelved,                ///< Shelved by an operator, for a time or once.
        Suppressed,             ///< Suppressed by design while its suppression field holds.
        OutOfService,           ///< Taken out of service for maintenance.
    };

    /// No time, no alarm, Normal to Normal, no value, no action, sequence 0.
    MAlarmEvent();
    /// A copy of `other`.
    MAlarmEvent(const MAlarmEvent &other);
    /// Makes this event a copy of `other`.
    MAlarmEvent &operator=(const MAlarmEvent &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmEvent(MAlarmEvent &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmEvent &operator=(MAlarmEvent &&other) noexcept;
    ~MAlarmEvent();
    /// Exchanges this event with `other`.
    void swap(MAlarmEvent &other) noexcept { d.swap(other.d); }

    /// True when every member equals that of `other`.
    bool operator==(const MAlarmEvent &other) const;
    /// True when any member differs from that of `other`.
    bool operator!=(const MAlarmEvent &other) const { return !(*this == other); }

    /// The name of `state` as tools print it and journals store it: "normal",
    /// "unacknowledged", "acknowledged", "returned-unacknowledged", "shelved", "suppressed",
    /// "out-of-service"; empty for a value that is none of them.
    static QString stateName(State state);
    /// The state named `name` as stateName gives it; false, `state` unchanged, for any other
    /// text or a null `state`.
    static bool stateFromName(const QString &name, State *state);

    /// The number a store gave the event, rising in the order events were stored; 0 before.
    qint64 sequence() const;
    /// Sets the sequence number.
    void setSequence(qint64 sequence);
    /// When the change happened, in ms since 1970 UTC.
    qint64 time() const;
    /// Sets when the change happened.
    void setTime(qint64 ms);
    /// The name of the alarm that changed.
    QString alarm() const;
    /// Sets the alarm's name.
    void setAlarm(const QString &alarm);
    /// The state the alarm showed before.
    State oldState() const;
    /// Sets the state before.
    void setOldState(State state);
    /// The state the alarm shows after.
    State newState() const;
    /// Sets the state after.
    void setNewState(State state);
    /// The value of the alarm's field that caused the change; invalid for an operator's
    /// action.
    QVariant value() const;
    /// Sets the value that caused the change.
    void setValue(const QVariant &value);
    /// Empty for a change by the process or a timer; else the operator's action: "ack",
    /// "shelve", "shelve-once", "unshelve", "out-of-service" or "in-service".
    QString action() const;
    /// Sets the action.
    void setAction(const QString &action);
    /// Who took the action; empty for none.
    QString user() const;
    /// Sets who took the action.
    void setUser(const QString &user);
    /// The operator's comment on the action; empty for none.
    QString comment() const;
    /// Sets the comment.
    void setComment(const QString &comment);
    /// The station whose engine made the event.
    QString station() const;
    /// Sets the station.
    void setStation(const QString &station);

private:
    QSharedDataPointer<kelvora::alarms::EventData> d;
};

Q_DECLARE_SHARED(MAlarmEvent)

#endif
