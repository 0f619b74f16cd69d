#ifndef KELVORA_ALARMS_MALARMENGINE_H
#define KELVORA_ALARMS_MALARMENGINE_H

#include "alarms/malarmdefinition.h"
#include "alarms/malarmevent.h"
#include "alarms/malarmset.h"
#include "alarms/malarmstatistics.h"
#include "alarms/malarmstatus.h"
#include "kelvora_alarms_export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVector>
#include <memory>

class MAlarmStore;
class MDataSet;

namespace kelvora::alarms {
class EnginePrivate;
}

/// Runs the alarms of a set over values and operator actions, and reports every change as
/// an event.
///
/// Time comes from the caller, never from a clock, so that a replay of the same values and
/// actions gives the same events. Every call takes a time in ms since 1970 UTC, 0 or more,
/// that must not be earlier than currentTime(); it first fires the timers (on- and off-delays, the
/// end of timed shelving) due at or before it, each at its own time, in time order and then in the
/// set's order; then it applies its values or its action. Changes at one moment come in the
/// set's order.
///
/// Each alarm follows the process states: normal becomes unacknowledged once its condition
/// has held for its on-delay; unacknowledged becomes acknowledged on acknowledgement, and
/// returned-unacknowledged once the condition has cleared past its deadband for its
/// off-delay; acknowledged becomes normal once it clears; returned-unacknowledged becomes
/// normal on acknowledgement and unacknowledged when the condition holds again. Out of
/// service, suppressed (while the alarm's suppression field is true) and shelved take an
/// alarm from any process state and take precedence in that order; the process state and
/// its timers go on underneath. When the last of them ends the alarm is evaluated afresh, as
/// a new alarm would be at that moment: normal, or unacknowledged at once when its condition
/// holds and it has no on-delay (with one, once the condition has held for it from then). A
/// shelve-once ends when the condition clears.
///
/// With a store (setStore) the events of a call are stored together before
/// eventsOccurred() announces them. When the store names conflicts (another station changed
/// those alarms) the engine takes their stored statuses and runs the call again for the
/// other alarms; an action on an alarm so taken is judged again on the taken status ("already
/// acknowledged"). When the store fails, the call returns false and its events are kept, to
/// be stored and announced with the next call that reaches the store: none is lost, none is
/// announced unstored. Events kept so for an alarm that a later conflict takes are dropped:
/// the stored status wins. A call whose store names conflicts 8 times in a row fails, with the
/// statuses taken and nothing else changed.
class KELVORA_ALARMS_EXPORT MAlarmEngine : public QObject
{
    Q_OBJECT
public:
    /// An engine for the alarms of `set`, every one normal, no current time yet. An invalid
    /// set (MAlarmSet::validate) gives an engine without alarms, and errorString() says why.
    explicit MAlarmEngine(const MAlarmSet &set, QObject *parent = nullptr);
    ~MAlarmEngine() override;

    /// Names the station the engine's events come from.
    void setStation(const QString &station);
    /// The station the engine's events come from; empty by default.
    QString station() const;
    /// Sets the store the engine keeps its events in; null for none. The store is not owned
    /// and must outlive the engine or be reset to null first.
    void setStore(MAlarmStore *store);
    /// The store, or null.
    MAlarmStore *store() const;

    /// Takes the stored status of every alarm the store knows (to start after a crash, or to
    /// follow another station's changes), then advances to `timeMs`. Stored statuses of
    /// alarms the set does not have are passed over. False, with errorString(), without a
    /// store, when the store cannot read them, when a stored status does not fit together,
    /// or for a time earlier than currentTime(); nothing changes then.
    bool restore(qint64 timeMs);

    /// Applies `values` (by field name; a field not given, or given an invalid QVariant, keeps
    /// its value; a name no alarm uses is passed over) at `timeMs`. An alarm's field takes a
    /// number, its suppression field a bool (a bool, a number, or the texts "true", "false", "1",
    /// "0"); anything else fails the call, naming the field, before anything changes. False also
    /// for an early time, or when the store fails.
    bool update(const QVariantHash &values, qint64 timeMs);
    /// As update(values), with the values of record `record` of `set` for the fields the
    /// set's data type has (a value the record lacks, read as an empty text, is not given); a
    /// record outside the set fails the call. The set is only read.
    bool update(const MDataSet &set, int record, qint64 timeMs);
    /// Fires the timers due at or before `timeMs`, at their own times. False for an early
    /// time, or when the store fails.
    bool advanceTo(qint64 timeMs);
    /// The earliest time a timer is due; -1 when none is pending.
    qint64 nextDueTime() const;
    /// The latest time the engine was given; the lowest qint64 before the first.
    qint64 currentTime() const;

    /// Acknowledges `alarm` at `timeMs`: unacknowledged becomes acknowledged,
    /// returned-unacknowledged becomes normal. Refused, with the reason in errorString() and
    /// nothing changed, in any other state or for an unknown alarm.
    bool acknowledge(const QString &alarm, qint64 timeMs, const QString &user = {},
                     const QString &comment = {});
    /// Acknowledges each of `alarms` that can be, at `timeMs`; false when any is refused,
    /// with the refusals in errorString().
    bool acknowledge(const QStringList &alarms, qint64 timeMs, const QString &user = {},
                     const QString &comment = {});
    /// Shelves `alarm` for `durationMs` (more than 0) from `timeMs`, in any process state; a
    /// shelved alarm's shelving is replaced.
    bool shelve(const QString &alarm, qint64 durationMs, qint64 timeMs, const QString &user = {},
                const QString &comment = {});
    /// Shelves `alarm` until its condition next clears; refused when the condition is clear
    /// or the alarm already is so shelved.
    bool shelveOnce(const QString &alarm, qint64 timeMs, const QString &user = {},
                    const QString &comment = {});
    /// Ends the shelving of `alarm`; refused when it is not shelved.
    bool unshelve(const QString &alarm, qint64 timeMs, const QString &user = {},
                  const QString &comment = {});
    /// Takes `alarm` out of service; refused when it already is.
    bool setOutOfService(const QString &alarm, qint64 timeMs, const QString &user = {},
                         const QString &comment = {});
    /// Puts `alarm` back in service; refused when it is in service.
    bool setInService(const QString &alarm, qint64 timeMs, const QString &user = {},
                      const QString &comment = {});

    /// The number of alarms.
    int alarmCount() const;
    /// The definition of alarm `index`; a default one outside 0 to alarmCount() - 1.
    MAlarmDefinition definition(int index) const;
    /// The position of the alarm named `alarm`, or -1.
    int indexOf(const QString &alarm) const;
    /// The status of the alarm named `alarm`; a default one for an unknown name.
    MAlarmStatus status(const QString &alarm) const;
    /// The status of every alarm, in the set's order.
    QVector<MAlarmStatus> statuses() const;
    /// The performance figures counted since the engine was made.
    MAlarmStatistics statistics() const;
    /// Why the last call failed or an action was refused; empty after a call that succeeded.
    QString errorString() const;

signals:
    /// The events of one call, in order, after the store (if any) kept them.
    void eventsOccurred(const QVector<MAlarmEvent> &events);
    /// The status of `alarm` changed: emitted after eventsOccurred for every alarm with
    /// events, and for every alarm whose stored status the engine took.
    void statusChanged(const QString &alarm);

private:
    std::unique_ptr<kelvora::alarms::EnginePrivate> d;
};

#endif
