#ifndef KELVORA_ALARMS_MALARMENGINE_P_H
#define KELVORA_ALARMS_MALARMENGINE_P_H

// The engine's working parts: each alarm's rule, compiled from its definition, and what the
// engine keeps of it between calls.

#include "alarms/malarmengine.h"
#include "alarms/malarmstatistics.h"

#include <QHash>
#include <QVector>
#include <functional>
#include <limits>
#include <set>
#include <utility>

namespace kelvora::alarms {

/// No timer pending.
constexpr qint64 noTime = std::numeric_limits<qint64>::max();

/// An alarm's definition as the engine compares with it.
struct Rule
{
    bool high = true;
    double limit = 0.0;
    double deadband = 0.0;
    qint64 onDelay = 0;
    qint64 offDelay = 0;

    /// A new alarm's condition: at or above (high) or at or below (low) the limit.
    bool holds(double v) const { return high ? v >= limit : v <= limit; }
    /// An active alarm's condition is clear: past the limit by more than the deadband.
    bool clears(double v) const { return high ? v < limit - deadband : v > limit + deadband; }
};

/// What the engine keeps of one alarm.
struct AlarmState
{
    MAlarmEvent::State process = MAlarmEvent::Normal;
    MAlarmStatus::Shelving shelving = MAlarmStatus::NotShelved;
    qint64 shelvedUntil = 0;
    bool suppressed = false;
    bool outOfService = false;
    qint64 changedAt = 0;
    bool hasValue = false;
    double value = 0.0;
    qint64 since = -1;

    bool isActive() const
    {
        return process == MAlarmEvent::Unacknowledged || process == MAlarmEvent::Acknowledged;
    }
    bool isOverridden() const
    {
        return outOfService || suppressed || shelving != MAlarmStatus::NotShelved;
    }
    MAlarmEvent::State shown() const
    {
        if (outOfService)
            return MAlarmEvent::OutOfService;
        if (suppressed)
            return MAlarmEvent::Suppressed;
        if (shelving != MAlarmStatus::NotShelved)
            return MAlarmEvent::Shelved;
        return process;
    }
};

/// An operator's action as an event records it.
struct Action
{
    QString name;
    QString user;
    QString comment;
};

/// What an update gives one alarm: a value, a suppression, or both.
struct Staged
{
    enum
    {
        Value = 1,
        Suppression = 2,
    };
    int what = 0;
    double value = 0.0;
    bool suppression = false;
};

/// What a call may change, copied before a call that a store may make run again.
struct EngineState
{
    QVector<AlarmState> alarms;
    std::set<std::pair<qint64, int>> timers;
    QVector<qint64> scheduled;
    MAlarmStatistics statistics;
    qint64 now = std::numeric_limits<qint64>::min();
};

class EnginePrivate
{
public:
    explicit EnginePrivate(MAlarmEngine *q) : q(q) {}

    void build(const MAlarmSet &set);

    // One call's frame: checks the time, runs `step` (again, after conflicts) and hands the
    // events to the store and the host. `step` returns false for a refusal, with `refusal`.
    bool run(qint64 timeMs, const std::function<bool()> &step);
    bool checkTime(qint64 timeMs);
    void advance(qint64 timeMs);
    void fire(int i, qint64 timeMs);
    // Stores the events kept and made: 0 when stored (`stored` then holds them, numbered),
    // -1 on conflicts, 1 on a failure.
    int storeEvents(QVector<MAlarmEvent> *stored, QStringList *conflicts);
    void announce(const QVector<MAlarmEvent> &made, const QVector<int> &taken);
    bool takeStored(const QStringList &conflicts, QVector<int> *taken);
    void take(int i, const MAlarmStatus &status);
    bool restore(qint64 timeMs);

    // The rules of one alarm.
    void evaluate(int i, qint64 timeMs);
    void fresh(int i, qint64 timeMs);
    void endOverride(int i, qint64 timeMs);
    void record(int i, MAlarmEvent::State before, qint64 timeMs, const Action *action);
    void reschedule(int i);
    qint64 dueOf(int i) const;

    // Values and actions.
    // An update's values are checked and staged per alarm first, then applied in the set's
    // order by as many runs as conflicts take.
    bool stageValues(const QVariantHash &values);
    void stage(int i, int what, double value, bool suppression);
    void applyStaged(qint64 timeMs);
    void applyOne(int i, const Staged &s, qint64 timeMs);
    void clearStaged();
    QString refusal(int i, const QString &action, qint64 durationMs) const;
    void apply(int i, const Action &action, qint64 durationMs, qint64 timeMs);
    bool act(const QString &alarm, const QString &action, qint64 durationMs, qint64 timeMs,
             const QString &user, const QString &comment);

    MAlarmStatus statusOf(int i) const;
    QString statusProblem(const MAlarmStatus &status) const;

    MAlarmEngine *q;
    QVector<MAlarmDefinition> definitions;
    QVector<QString> names;
    QHash<QString, int> indexByName;
    QVector<Rule> rules;
    // Per field name: the alarms that watch it, and those it suppresses.
    QHash<QString, QVector<int>> watchers;
    QHash<QString, QVector<int>> suppressed;

    EngineState state;
    // Alarms whose stored status a conflict made the engine take, for the call under way.
    QVector<bool> excluded;
    QVector<MAlarmEvent> events;
    // The update under way: what each alarm is given, and the alarms given anything.
    QVector<Staged> pending;
    QVector<int> staged;
    QVector<MAlarmEvent> unstored;
    QString station;
    MAlarmStore *store = nullptr;
    QString error;
    QString refused;
};

} // namespace kelvora::alarms

#endif
