#ifndef KELVORA_ALARMS_MALARMSTATUS_H
#define KELVORA_ALARMS_MALARMSTATUS_H

#include "alarms/malarmevent.h"
#include "kelvora_alarms_export.h"

#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

namespace kelvora::alarms {
class StatusData;
}

/// Everything an engine keeps of one alarm, as a store saves it and an engine restores it.
///
/// `state()` is what the alarm shows; `processState()` is the process state underneath
/// (Normal, Unacknowledged, Acknowledged or ReturnedUnacknowledged), which follows the
/// condition also while shelving, suppression or out-of-service take precedence. The
/// setters take any value; MAlarmEngine::restore checks that a status fits together.
/// Copies are cheap and independent.
class KELVORA_ALARMS_EXPORT MAlarmStatus
{
public:
    /// Whether, and how, an operator shelved the alarm.
    enum Shelving
    {
        NotShelved,  ///< Not shelved.
        ShelvedFor,  ///< Shelved until shelvedUntil().
        ShelvedOnce, ///< Shelved until its condition next clears.
    };

    /// No alarm, Normal in every respect, not shelved, changed at 0, no value, no pending
    /// delay.
    MAlarmStatus();
    /// A copy of `other`.
    MAlarmStatus(const MAlarmStatus &other);
    /// Makes this status a copy of `other`.
    MAlarmStatus &operator=(const MAlarmStatus &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmStatus(MAlarmStatus &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmStatus &operator=(MAlarmStatus &&other) noexcept;
    ~MAlarmStatus();
    /// Exchanges this status with `other`.
    void swap(MAlarmStatus &other) noexcept { d.swap(other.d); }

    /// True when every member equals that of `other`.
    bool operator==(const MAlarmStatus &other) const;
    /// True when any member differs from that of `other`.
    bool operator!=(const MAlarmStatus &other) const { return !(*this == other); }

    /// The alarm's name.
    QString alarm() const;
    /// Sets the alarm's name.
    void setAlarm(const QString &alarm);
    /// The state the alarm shows.
    MAlarmEvent::State state() const;
    /// Sets the shown state.
    void setState(MAlarmEvent::State state);
    /// The process state underneath: one of the first four states.
    MAlarmEvent::State processState() const;
    /// Sets the process state.
    void setProcessState(MAlarmEvent::State state);
    /// Whether, and how, the alarm is shelved.
    Shelving shelving() const;
    /// Sets whether, and how, the alarm is shelved.
    void setShelving(Shelving shelving);
    /// The end of a timed shelve, in ms since 1970 UTC; 0 when not ShelvedFor.
    qint64 shelvedUntil() const;
    /// Sets the end of a timed shelve.
    void setShelvedUntil(qint64 ms);
    /// True while the alarm's suppression field holds.
    bool isSuppressed() const;
    /// Sets whether the alarm is suppressed.
    void setSuppressed(bool suppressed);
    /// True while the alarm is out of service.
    bool isOutOfService() const;
    /// Sets whether the alarm is out of service.
    void setOutOfService(bool outOfService);
    /// When the shown state last changed, in ms since 1970 UTC.
    qint64 changedAt() const;
    /// Sets when the shown state last changed.
    void setChangedAt(qint64 ms);
    /// The last value of the alarm's field the engine saw; invalid before the first.
    QVariant value() const;
    /// Sets the last value seen.
    void setValue(const QVariant &value);
    /// The start of a pending on-delay (process state Normal or ReturnedUnacknowledged) or
    /// off-delay (Unacknowledged or Acknowledged), in ms since 1970 UTC; -1 when none is
    /// pending.
    qint64 conditionSince() const;
    /// Sets the start of the pending delay; -1 for none.
    void setConditionSince(qint64 ms);

    /// The name of `shelving` as journals store it: "no", "for", "once"; empty for a value
    /// that is none of them.
    static QString shelvingName(Shelving shelving);
    /// The shelving named `name` as shelvingName gives it; false, `shelving` unchanged, for
    /// any other text or a null `shelving`.
    static bool shelvingFromName(const QString &name, Shelving *shelving);

private:
    QSharedDataPointer<kelvora::alarms::StatusData> d;
};

Q_DECLARE_SHARED(MAlarmStatus)

#endif
