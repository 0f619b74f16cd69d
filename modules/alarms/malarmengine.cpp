/*
 * Steps a set of alarms through field values, timers and operator actions, and turns visible
 * changes and actions into events. Updates and actions hand a step to run(), which fires due
 * timers, carries out the step, stores the events and then announces them. An alarm is addressed
 * by its position in the set, the same in definitions, rules, state and pending. What a store
 * conflict must undo sits together in one EngineState, so run() can put a copy back, take the
 * stored statuses and repeat the step. Update values are staged outside that state, so a repeated
 * round still finds them.
 */
#include "alarms/malarmengine.h"

#include "alarms/malarmstore.h"
#include "malarmengine_p.h"
#include "malarmstatistics_p.h"

#include "datamodel/mdataset.h"

#include <QSet>
#include <algorithm>
#include <cmath>

using kelvora::alarms::Action;
using kelvora::alarms::AlarmState;
using kelvora::alarms::EnginePrivate;
using kelvora::alarms::noTime;
using kelvora::alarms::StatisticsData;

namespace {

// How many times a call is run again after a store named conflicts before it gives up: each
// run takes at least one more alarm's stored status, but another station may keep changing
// them.
constexpr int maxConflictRounds = 8;

// These texts are stored in events as the action's name, and refusal() and apply() pick their
// branch by comparing with them, so one spelling must serve both.
const QString ackAction = QStringLiteral("ack");
const QString shelveAction = QStringLiteral("shelve");
const QString shelveOnceAction = QStringLiteral("shelve-once");
const QString unshelveAction = QStringLiteral("unshelve");
const QString outOfServiceAction = QStringLiteral("out-of-service");
const QString inServiceAction = QStringLiteral("in-service");

// Shelved, suppressed and out of service lie over a process state and do not replace it, so
// statusProblem() rejects a stored status that has one of them as its process state.
bool isProcessState(MAlarmEvent::State s)
{
    return s == MAlarmEvent::Normal || s == MAlarmEvent::Unacknowledged ||
           s == MAlarmEvent::Acknowledged || s == MAlarmEvent::ReturnedUnacknowledged;
}

// The number a field's value gives, or false for a value that is not a finite number.
bool numberOf(const QVariant &v, double *x)
{
    bool ok = false;
    *x = v.toDouble(&ok);
    // The text "nan" converts with ok set, so finiteness needs its own check; a NaN would make
    // every comparison with a limit false.
    return ok && std::isfinite(*x);
}

// The truth a suppression field's value gives, or false for a value that is no bool.
bool truthOf(const QVariant &v, bool *b)
{
    if (v.userType() == QMetaType::Bool) {
        *b = v.toBool();
        return true;
    }
    // Texts match in lower case only, after trimming: " true " is accepted here, while "TRUE" goes
    // on to numberOf() and fails there. "1" and "0" also go that way, and a number other than 0
    // counts as true.
    const QString text = v.toString().trimmed();
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        *b = text == QLatin1String("true");
        return true;
    }
    double x = 0.0;
    if (!numberOf(v, &x))
        return false;
    *b = x != 0.0;
    return true;
}

QString valueText(const QVariant &v)
{
    // Keeps error messages short: a text of 50 characters becomes its first 40 and three dots.
    const QString text = v.toString();
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

} // namespace

void EnginePrivate::build(const MAlarmSet &set)
{
    // On an invalid set the containers stay empty, so later name lookups give -1 and error keeps
    // the reason until a call clears it.
    if (!set.validate(&error))
        return;
    definitions = set.definitions();
    for (int i = 0; i < definitions.size(); ++i) {
        const MAlarmDefinition &a = definitions.at(i);
        names.append(a.name());
        indexByName.insert(a.name(), i);
        rules.append({a.isHighKind(), a.limit(), a.deadband(), a.onDelay(), a.offDelay()});
        // Several alarms may watch one field, so a field name leads to a list of positions. This
        // lets stageValues() go from a given value straight to its alarms without a search through
        // the set.
        watchers[a.field()].append(i);
        if (!a.suppressedBy().isEmpty())
            suppressed[a.suppressedBy()].append(i);
    }
    state.alarms = QVector<AlarmState>(definitions.size());
    state.scheduled = QVector<qint64>(definitions.size(), noTime);
    excluded = QVector<bool>(definitions.size(), false);
    pending = QVector<Staged>(definitions.size());
    StatisticsData::of(state.statistics).reset(names);
}

// The result is read from error, so callers must clear error first; a message left from an earlier
// call would fail a good time. A time equal to the current one passes, so several calls may share
// a moment.
bool EnginePrivate::checkTime(qint64 timeMs)
{
    if (timeMs < 0)
        error = QStringLiteral("time %1 is before 1970").arg(timeMs);
    else if (timeMs < state.now)
        error = QStringLiteral("time %1 is earlier than the current time %2")
                    .arg(timeMs)
                    .arg(state.now);
    return error.isEmpty();
}

// Finds the one moment an alarm next needs attention: the end of its running delay or of its timed
// shelving, whichever is earlier. With since 1000 and an on-delay of 5000 the delay ends at 6000;
// if the alarm is also shelved until 4000, the result is 4000, and the delay's end is scheduled
// after that timer has fired.
qint64 EnginePrivate::dueOf(int i) const
{
    const AlarmState &a = state.alarms.at(i);
    qint64 due = noTime;
    if (a.since >= 0 && a.hasValue) {
        const Rule &r = rules.at(i);
        const qint64 delay = a.isActive() ? r.offDelay : r.onDelay;
        // A delay that would end beyond the last time never ends.
        due = delay < noTime - a.since ? a.since + delay : noTime;
    }
    if (a.shelving == MAlarmStatus::ShelvedFor)
        due = std::min(due, a.shelvedUntil);
    return due;
}

// Keeps at most one timer for an alarm, with scheduled[i] holding the time of its entry in timers,
// or noTime when it has none. The old time is needed to find the entry to erase, so both must
// change together. Call this after any change to since, the process state or the shelving.
void EnginePrivate::reschedule(int i)
{
    const qint64 due = dueOf(i);
    qint64 &scheduled = state.scheduled[i];
    if (due == scheduled)
        return;
    if (scheduled != noTime)
        state.timers.erase({scheduled, i});
    if (due != noTime)
        state.timers.insert({due, i});
    scheduled = due;
}

// Fires timers in order of time and then position. The earliest entry is looked up again on each
// turn, because a fired alarm may get a new timer that is also due by timeMs.
void EnginePrivate::advance(qint64 timeMs)
{
    QVector<int> passedOver;
    while (!state.timers.empty() && state.timers.begin()->first <= timeMs) {
        const std::pair<qint64, int> due = *state.timers.begin();
        state.timers.erase(state.timers.begin());
        // The entry is gone from timers, so its mirror must say so too. Otherwise reschedule()
        // could find the same due time already noted and return without putting the timer back.
        state.scheduled[due.second] = noTime;
        // A status taken from the store may bring a timer older than the current time; the maximum
        // keeps time from running backwards.
        state.now = std::max(state.now, due.first);
        if (excluded.at(due.second)) {
            // Putting the timer back at once would make it the earliest entry again and the loop
            // would never end, so it waits until the loop is over.
            passedOver.append(due.second);
            continue;
        }
        fire(due.second, due.first);
        reschedule(due.second);
    }
    for (int i : qAsConst(passedOver))
        reschedule(i);
    state.now = std::max(state.now, timeMs);
}

// Handles both kinds of timer, since an alarm has a single entry for its delay and its shelving.
// Which one ended is found from the state, and both may end at the same moment.
void EnginePrivate::fire(int i, qint64 timeMs)
{
    AlarmState &a = state.alarms[i];
    const MAlarmEvent::State before = a.shown();
    // The delay is judged before the shelving ends, because endOverride() may start the alarm
    // afresh and discard a running delay.
    if (a.since >= 0)
        evaluate(i, timeMs);
    if (a.shelving == MAlarmStatus::ShelvedFor && a.shelvedUntil <= timeMs) {
        a.shelving = MAlarmStatus::NotShelved;
        a.shelvedUntil = 0;
        endOverride(i, timeMs);
    }
    record(i, before, timeMs, nullptr);
}

// Moves the process state along for the current value. With an on-delay of 5000 and a condition
// that holds from 1000, the first call sets since to 1000 and returns as 0 is less than 5000; the
// timer calls again at 6000, where 5000 is no longer less, and the alarm becomes unacknowledged.
// With a delay of 0 the first call goes all the way through.
void EnginePrivate::evaluate(int i, qint64 timeMs)
{
    AlarmState &a = state.alarms[i];
    if (!a.hasValue)
        return;
    const Rule &r = rules.at(i);
    const bool active = a.isActive();
    // An active alarm waits for its value to clear, any other for its condition to hold. When the
    // awaited side is not met the running delay is dropped, so a delay must pass without a break.
    if (!(active ? r.clears(a.value) : r.holds(a.value))) {
        a.since = -1;
        return;
    }
    // Only the first sighting sets the start; setting it on each new value would push the end of
    // the delay back every time.
    if (a.since < 0)
        a.since = timeMs;
    if (timeMs - a.since < (active ? r.offDelay : r.onDelay))
        return;
    a.since = -1;
    if (!active) {
        a.process = MAlarmEvent::Unacknowledged;
        return;
    }
    a.process = a.process == MAlarmEvent::Unacknowledged ? MAlarmEvent::ReturnedUnacknowledged
                                                         : MAlarmEvent::Normal;
    // The shelving ends with the condition. If nothing else covers the alarm, endOverride() then
    // replaces the process state just set, so an alarm that was unacknowledged under the shelving
    // ends as normal and asks for no acknowledgement.
    if (a.shelving == MAlarmStatus::ShelvedOnce) {
        a.shelving = MAlarmStatus::NotShelved;
        endOverride(i, timeMs);
    }
}

// Starts the alarm over from its last value, forgetting any acknowledgement and running delay. The
// condition must hold again from timeMs for the full on-delay, however long it held before.
void EnginePrivate::fresh(int i, qint64 timeMs)
{
    AlarmState &a = state.alarms[i];
    a.process = MAlarmEvent::Normal;
    a.since = -1;
    if (!a.hasValue || !rules.at(i).holds(a.value))
        return;
    if (rules.at(i).onDelay == 0)
        a.process = MAlarmEvent::Unacknowledged;
    else
        a.since = timeMs;
}

// Call this after one override has been removed. While another still covers the alarm nothing
// happens, so the process state and its delay go on until the last one ends.
void EnginePrivate::endOverride(int i, qint64 timeMs)
{
    if (!state.alarms.at(i).isOverridden())
        fresh(i, timeMs);
}

// Compares what the alarm showed before with what it shows now, so callers must read shown()
// before they change anything. A change of process state hidden under an override makes no event,
// while an operator action makes one even when the shown state stays the same.
void EnginePrivate::record(int i, MAlarmEvent::State before, qint64 timeMs, const Action *action)
{
    AlarmState &a = state.alarms[i];
    const MAlarmEvent::State after = a.shown();
    if (after == before && !action)
        return;
    if (after != before) {
        a.changedAt = timeMs;
        StatisticsData &s = StatisticsData::of(state.statistics);
        const auto standing = [](MAlarmEvent::State x) {
            return x == MAlarmEvent::Unacknowledged || x == MAlarmEvent::Acknowledged;
        };
        // Adjusts the count by the difference: normal to unacknowledged adds 1, unacknowledged to
        // acknowledged adds 0, and unacknowledged to shelved takes 1 away.
        s.standing += int(standing(after)) - int(standing(before));
        if (after == MAlarmEvent::Unacknowledged)
            s.activated(i, timeMs);
    }
    MAlarmEvent e;
    e.setTime(timeMs);
    e.setAlarm(names.at(i));
    e.setOldState(before);
    e.setNewState(after);
    e.setStation(station);
    // An event carries either the action with its user and comment, or the value at the time of
    // the change, not both.
    if (action) {
        e.setAction(action->name);
        e.setUser(action->user);
        e.setComment(action->comment);
    } else if (a.hasValue) {
        e.setValue(a.value);
    }
    events.append(e);
}

// Checks and stages in one pass over the values, leaving the alarms' state alone. On a bad value
// it stops with part of the values staged, which update() clears.
bool EnginePrivate::stageValues(const QVariantHash &values)
{
    // A host's handler may update the engine from inside an announcement.
    clearStaged();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.value().isValid())
            continue;
        const auto w = watchers.constFind(it.key());
        if (w != watchers.cend()) {
            double x = 0.0;
            if (!numberOf(it.value(), &x)) {
                error = QStringLiteral("field '%1': '%2' is not a number")
                            .arg(it.key(), valueText(it.value()));
                return false;
            }
            for (int i : w.value())
                stage(i, Staged::Value, x, false);
        }
        // A field can be watched by one alarm and suppress another, so both lookups are made, and
        // its value must then pass both checks.
        const auto s = suppressed.isEmpty() ? suppressed.cend() : suppressed.constFind(it.key());
        if (s == suppressed.cend())
            continue;
        bool b = false;
        if (!truthOf(it.value(), &b)) {
            error = QStringLiteral("field '%1': '%2' is neither true nor false")
                        .arg(it.key(), valueText(it.value()));
            return false;
        }
        for (int i : s.value())
            stage(i, Staged::Suppression, 0.0, b);
    }
    return true;
}

// An alarm enters the staged list with its first entry only; later entries add their bit to what.
// An alarm given both a value and a suppression is thus applied once, with both.
void EnginePrivate::stage(int i, int what, double value, bool suppression)
{
    Staged &s = pending[i];
    if (s.what == 0)
        staged.append(i);
    s.what |= what;
    if (what == Staged::Value)
        s.value = value;
    else
        s.suppression = suppression;
}

void EnginePrivate::applyStaged(qint64 timeMs)
{
    // The alarms in the set's order: sorted when few, else found in one pass over all.
    QVector<int> order;
    // With 1000 alarms, 100 staged ones are sorted as 800 is less than 1000, while 125 staged ones
    // give 1000 and take the pass over pending.
    if (staged.size() * 8 < pending.size()) {
        order = staged;
        std::sort(order.begin(), order.end());
    } else {
        order.reserve(staged.size());
        for (int i = 0; i < pending.size(); ++i) {
            if (pending.at(i).what != 0)
                order.append(i);
        }
    }
    for (int i : qAsConst(order)) {
        // An excluded alarm has just taken its status from the store in this call, so its staged
        // values are passed over.
        if (!excluded.at(i))
            applyOne(i, pending.at(i), timeMs);
    }
}

// The value goes in first, so that a suppression ending in the same update starts the alarm afresh
// from the new value and not the old one. One record() at the end turns both changes into at most
// one event.
void EnginePrivate::applyOne(int i, const Staged &s, qint64 timeMs)
{
    AlarmState &a = state.alarms[i];
    const MAlarmEvent::State before = a.shown();
    if (s.what & Staged::Value) {
        a.hasValue = true;
        a.value = s.value;
    }
    // Acts on a change only: a suppression field given again as false must not restart an alarm
    // that was not suppressed. When suppression begins, endOverride() finds the alarm overridden
    // and does nothing.
    if ((s.what & Staged::Suppression) && s.suppression != a.suppressed) {
        a.suppressed = s.suppression;
        endOverride(i, timeMs);
    }
    evaluate(i, timeMs);
    record(i, before, timeMs, nullptr);
    reschedule(i);
}

void EnginePrivate::clearStaged()
{
    for (int i : qAsConst(staged))
        pending[i] = Staged();
    staged.clear();
}

// Gives the reason an action cannot be done, or an empty text when it can. It changes nothing, and
// apply() relies on it having been asked first.
QString EnginePrivate::refusal(int i, const QString &action, qint64 durationMs) const
{
    const AlarmState &a = state.alarms.at(i);
    if (action == ackAction) {
        switch (a.shown()) {
        case MAlarmEvent::Unacknowledged:
        case MAlarmEvent::ReturnedUnacknowledged:
            return QString();
        case MAlarmEvent::Normal:
            return QStringLiteral("it is normal");
        case MAlarmEvent::Acknowledged:
            return QStringLiteral("already acknowledged");
        case MAlarmEvent::Shelved:
            return QStringLiteral("it is shelved");
        case MAlarmEvent::Suppressed:
            return QStringLiteral("it is suppressed");
        case MAlarmEvent::OutOfService:
            return QStringLiteral("it is out of service");
        }
    }
    if (action == shelveAction && durationMs <= 0)
        return QStringLiteral("the duration %1 ms is not more than 0").arg(durationMs);
    // Compared by subtraction because adding the duration could overflow. By now advance() has set
    // the current time to that of the call, so this is the same sum apply() makes: at time 1000, a
    // duration up to the maximum less 1000 passes.
    if (action == shelveAction && durationMs > std::numeric_limits<qint64>::max() - state.now)
        return QStringLiteral("the duration %1 ms ends beyond the last time").arg(durationMs);
    if (action == shelveOnceAction && !a.isActive())
        return QStringLiteral("its condition is clear");
    if (action == shelveOnceAction && a.shelving == MAlarmStatus::ShelvedOnce)
        return QStringLiteral("already shelved until its condition clears");
    if (action == unshelveAction && a.shelving == MAlarmStatus::NotShelved)
        return QStringLiteral("it is not shelved");
    if (action == outOfServiceAction && a.outOfService)
        return QStringLiteral("already out of service");
    if (action == inServiceAction && !a.outOfService)
        return QStringLiteral("it is in service");
    return QString();
}

// Carries out an action that refusal() has let through; the conditions are not checked again here.
void EnginePrivate::apply(int i, const Action &action, qint64 durationMs, qint64 timeMs)
{
    AlarmState &a = state.alarms[i];
    const MAlarmEvent::State before = a.shown();
    if (action.name == ackAction) {
        // refusal() leaves two states to acknowledge, so anything but unacknowledged is
        // returned-unacknowledged here and becomes normal.
        a.process = a.process == MAlarmEvent::Unacknowledged ? MAlarmEvent::Acknowledged
                                                             : MAlarmEvent::Normal;
    } else if (action.name == shelveAction) {
        a.shelving = MAlarmStatus::ShelvedFor;
        a.shelvedUntil = timeMs + durationMs;
    } else if (action.name == shelveOnceAction) {
        a.shelving = MAlarmStatus::ShelvedOnce;
        a.shelvedUntil = 0;
    } else if (action.name == unshelveAction) {
        // An unshelved alarm is started afresh unless it is also suppressed or out of service.
        a.shelving = MAlarmStatus::NotShelved;
        a.shelvedUntil = 0;
        endOverride(i, timeMs);
    } else if (action.name == outOfServiceAction) {
        a.outOfService = true;
    } else if (action.name == inServiceAction) {
        a.outOfService = false;
        endOverride(i, timeMs);
    }
    record(i, before, timeMs, &action);
    reschedule(i);
}

bool EnginePrivate::act(const QString &alarm, const QString &action, qint64 durationMs,
                        qint64 timeMs, const QString &user, const QString &comment)
{
    const int i = indexByName.value(alarm, -1);
    if (i < 0) {
        error = QStringLiteral("unknown alarm '%1'").arg(alarm);
        return false;
    }
    const Action a{action, user, comment};
    // The refusal is judged inside the step, after the due timers have fired: an alarm whose
    // off-delay ends at or before timeMs is judged in its new state. A round repeated after a
    // conflict judges it again.
    return run(timeMs, [this, i, &a, durationMs, timeMs]() {
        const QString why = refusal(i, a.name, durationMs);
        if (!why.isEmpty()) {
            refused = QStringLiteral("alarm '%1': %2").arg(names.at(i), why);
            return false;
        }
        apply(i, a, durationMs, timeMs);
        return true;
    });
}

// The frame shared by updates, actions and plain advancing. A step that returns false does not
// undo the timers fired before it: their events are stored and announced and the time moves on.
// The step may run several times, so it must start from the engine's state and leave nothing
// behind elsewhere.
bool EnginePrivate::run(qint64 timeMs, const std::function<bool()> &step)
{
    error.clear();
    if (!checkTime(timeMs))
        return false;
    std::fill(excluded.begin(), excluded.end(), false);
    // The copy is needed only to answer a conflict, so an engine without a store is spared the
    // cost.
    kelvora::alarms::EngineState before;
    if (store)
        before = state;
    QVector<int> taken;
    for (int round = 1;; ++round) {
        // Each round makes its refusals and events anew; leftovers of an earlier round would be
        // reported twice.
        refused.clear();
        events.clear();
        advance(timeMs);
        const bool accepted = step();
        if (!store) {
            // Events are moved out before the signals, because a connected handler may call the
            // engine again and refill the list.
            const QVector<MAlarmEvent> made = std::exchange(events, {});
            error = refused;
            announce(made, taken);
            return accepted;
        }
        QStringList conflicts;
        QVector<MAlarmEvent> stored;
        const int outcome = storeEvents(&stored, &conflicts);
        if (outcome >= 0) {
            // A refusal and a store failure can meet in one call; the message then gives the
            // refusal first, followed by "; " and the failure.
            if (!refused.isEmpty())
                error = error.isEmpty() ? refused : refused + QStringLiteral("; ") + error;
            // After a store failure the list of stored events is empty, so only alarms taken in
            // earlier rounds are announced. The state keeps the call's changes, while their events
            // wait in unstored.
            announce(stored, taken);
            return accepted && outcome == 0;
        }
        // Takes back the whole round, with its timers, statistics and current time, before the
        // stored statuses go in.
        state = before;
        events.clear();
        if (!takeStored(conflicts, &taken))
            return false;
        // The taken statuses become part of the copy; without this, a further conflict would bring
        // back the outdated ones.
        before = state;
        // Checked after the statuses are taken, so the eighth conflict still updates its alarms
        // but starts no ninth round. The current time stays where it was before the call.
        if (round == maxConflictRounds) {
            error = QStringLiteral("the store named conflicts %1 times in a row").arg(round);
            announce({}, taken);
            return false;
        }
    }
}

// Gives 0 when the events are stored or there are none, 1 when the store failed and the events are
// kept, and -1 when it named conflicts and the round must be repeated.
int EnginePrivate::storeEvents(QVector<MAlarmEvent> *stored, QStringList *conflicts)
{
    // Events kept from failed calls go first, so the store gets them in the order they were made.
    // A later call without events of its own also sends them.
    QVector<MAlarmEvent> batch = unstored + events;
    events.clear();
    if (batch.isEmpty())
        return 0;
    QVector<int> alarms;
    for (const MAlarmEvent &e : qAsConst(batch))
        alarms.append(indexByName.value(e.alarm()));
    std::sort(alarms.begin(), alarms.end());
    // The store gets one status for each alarm, however many events it has in the batch: events of
    // alarms 4, 1 and 4 give the statuses of 1 and 4.
    alarms.erase(std::unique(alarms.begin(), alarms.end()), alarms.end());
    QVector<MAlarmStatus> statuses;
    for (int i : qAsConst(alarms))
        statuses.append(statusOf(i));
    QString why;
    if (store->store(batch, statuses, conflicts, &why)) {
        unstored.clear();
        *stored = batch;
        return 0;
    }
    if (!conflicts->isEmpty()) {
        // This call's events are made again; those kept from earlier calls stay, but for the
        // alarms whose stored status is taken.
        const QSet<QString> named(conflicts->cbegin(), conflicts->cend());
        QVector<MAlarmEvent> kept;
        for (const MAlarmEvent &e : qAsConst(unstored)) {
            if (!named.contains(e.alarm()))
                kept.append(e);
        }
        unstored = kept;
        return -1;
    }
    // The batch will be handed over again as new, so its events go back to sequence 0.
    for (MAlarmEvent &e : batch)
        e.setSequence(0);
    // The batch already begins with the events kept earlier, so it replaces the list; appending it
    // would double them.
    unstored = batch;
    error = QStringLiteral("the store failed: %1").arg(why);
    return 1;
}

// Replaces the state of the alarms in conflict with what the store has. An alarm the set or the
// store does not know, or a status that does not fit together, ends the call.
bool EnginePrivate::takeStored(const QStringList &conflicts, QVector<int> *taken)
{
    QVector<MAlarmStatus> stored;
    QString why;
    if (!store->statuses(&stored, &why)) {
        error = QStringLiteral("the store cannot give the statuses: %1").arg(why);
        return false;
    }
    QHash<QString, MAlarmStatus> byName;
    for (const MAlarmStatus &s : qAsConst(stored))
        byName.insert(s.alarm(), s);
    for (const QString &name : conflicts) {
        const int i = indexByName.value(name, -1);
        const auto s = byName.constFind(name);
        if (i < 0 || s == byName.cend()) {
            error = QStringLiteral("the store named a conflict of alarm '%1' but has no status "
                                   "of it")
                        .arg(name);
            return false;
        }
        const QString problem = statusProblem(s.value());
        if (!problem.isEmpty()) {
            error = problem;
            return false;
        }
        take(i, s.value());
        // For the rest of this call, advance() holds back the alarm's timers and applyStaged() its
        // values.
        excluded[i] = true;
        // The same alarm can be named again in a later round, but should be announced once.
        if (!taken->contains(i))
            taken->append(i);
    }
    return true;
}

// The reverse of statusOf(). It makes no event, as the change was made elsewhere, and it expects a
// status that statusProblem() has passed.
void EnginePrivate::take(int i, const MAlarmStatus &s)
{
    AlarmState &a = state.alarms[i];
    const MAlarmEvent::State before = a.shown();
    a.process = s.processState();
    a.shelving = s.shelving();
    a.shelvedUntil = s.shelvedUntil();
    a.suppressed = s.isSuppressed();
    a.outOfService = s.isOutOfService();
    a.changedAt = s.changedAt();
    a.hasValue = s.value().isValid();
    a.value = a.hasValue ? s.value().toDouble() : 0.0;
    a.since = s.conditionSince();
    const auto standing = [](MAlarmEvent::State x) {
        return x == MAlarmEvent::Unacknowledged || x == MAlarmEvent::Acknowledged;
    };
    // The status does not go through record(), so the count of standing alarms is corrected here;
    // the activation is not counted.
    StatisticsData::of(state.statistics).standing +=
        int(standing(a.shown())) - int(standing(before));
    // The taken delay and shelving have their own end, so the old timer no longer fits.
    reschedule(i);
}

QString EnginePrivate::statusProblem(const MAlarmStatus &s) const
{
    const QString what = QStringLiteral("the stored status of alarm '%1': ").arg(s.alarm());
    if (!isProcessState(s.processState()))
        return what +
               QStringLiteral("process state %1 is none of the four").arg(int(s.processState()));
    if (MAlarmStatus::shelvingName(s.shelving()).isEmpty())
        return what + QStringLiteral("shelving %1 is unknown").arg(int(s.shelving()));
    // A scratch state with the stored settings works out what the alarm must show, by the same
    // rule the engine uses; a status whose own state differs contradicts itself.
    AlarmState a;
    a.process = s.processState();
    a.shelving = s.shelving();
    a.suppressed = s.isSuppressed();
    a.outOfService = s.isOutOfService();
    if (s.state() != a.shown())
        return what +
               QStringLiteral("it shows %1 where its settings give %2")
                   .arg(MAlarmEvent::stateName(s.state()), MAlarmEvent::stateName(a.shown()));
    // A start of -1 means that no delay is running, so it passes, while -2 does not.
    if (s.conditionSince() < -1)
        return what + QStringLiteral("the delay's start %1 is negative").arg(s.conditionSince());
    double x = 0.0;
    if (s.value().isValid() && !numberOf(s.value(), &x))
        return what + QStringLiteral("the value '%1' is not a number").arg(valueText(s.value()));
    return QString();
}

// Gives the whole of an alarm's state, including the value and the delay's start, so that take()
// can continue from it later.
MAlarmStatus EnginePrivate::statusOf(int i) const
{
    const AlarmState &a = state.alarms.at(i);
    MAlarmStatus s;
    s.setAlarm(names.at(i));
    s.setState(a.shown());
    s.setProcessState(a.process);
    s.setShelving(a.shelving);
    s.setShelvedUntil(a.shelvedUntil);
    s.setSuppressed(a.suppressed);
    s.setOutOfService(a.outOfService);
    s.setChangedAt(a.changedAt);
    if (a.hasValue)
        s.setValue(a.value);
    s.setConditionSince(a.since);
    return s;
}

// Must come last in a call: a handler may call the engine again, so by now the state has to be
// complete. The lists handed in are the caller's own and are not touched by such a call.
void EnginePrivate::announce(const QVector<MAlarmEvent> &made, const QVector<int> &taken)
{
    QVector<int> changed = taken;
    for (const MAlarmEvent &e : made)
        changed.append(indexByName.value(e.alarm()));
    // Sorting puts the names in the set's order and lets repeats be dropped, so an alarm both
    // taken and changed by events is announced once.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    if (!made.isEmpty())
        emit q->eventsOccurred(made);
    for (int i : qAsConst(changed))
        emit q->statusChanged(names.at(i));
}

bool EnginePrivate::restore(qint64 timeMs)
{
    error.clear();
    if (!store) {
        error = QStringLiteral("no store is set to restore from");
        return false;
    }
    if (!checkTime(timeMs))
        return false;
    QVector<MAlarmStatus> stored;
    QString why;
    if (!store->statuses(&stored, &why)) {
        error = QStringLiteral("the store cannot give the statuses: %1").arg(why);
        return false;
    }
    // Statuses are gathered and checked in full before the first is taken, so one bad status
    // leaves the engine as it was.
    QVector<QPair<int, MAlarmStatus>> known;
    for (const MAlarmStatus &s : qAsConst(stored)) {
        const int i = indexByName.value(s.alarm(), -1);
        if (i < 0)
            continue;
        const QString problem = statusProblem(s);
        if (!problem.isEmpty()) {
            error = problem;
            return false;
        }
        known.append({i, s});
    }
    for (const auto &k : qAsConst(known))
        take(k.first, k.second);
    for (const auto &k : qAsConst(known))
        emit q->statusChanged(names.at(k.first));
    // Fires the timers that came with the statuses and are already due, such as a shelving that
    // ended while the engine was not running. It also sends events still waiting from a failed
    // call.
    return run(timeMs, [] { return true; });
}

// MAlarmEngine

MAlarmEngine::MAlarmEngine(const MAlarmSet &set, QObject *parent)
    : QObject(parent), d(new EnginePrivate(this))
{
    d->build(set);
}

// Defined here because the header only declares EnginePrivate, and unique_ptr needs the complete
// type to delete it.
MAlarmEngine::~MAlarmEngine() = default;

// The name is copied into each event as it is made, so events already waiting for the store keep
// the old one.
void MAlarmEngine::setStation(const QString &station)
{
    d->station = station;
}

QString MAlarmEngine::station() const
{
    return d->station;
}

// Events waiting from a failed call are not dropped here; they go to whichever store is set at the
// next call.
void MAlarmEngine::setStore(MAlarmStore *store)
{
    d->store = store;
}

MAlarmStore *MAlarmEngine::store() const
{
    return d->store;
}

bool MAlarmEngine::restore(qint64 timeMs)
{
    return d->restore(timeMs);
}

bool MAlarmEngine::update(const QVariantHash &values, qint64 timeMs)
{
    // checkTime() reads its result from error, so an old message must go first. The time is
    // checked here as well as in run(), so that an early time fails before any value is looked at.
    d->error.clear();
    const bool staged = d->checkTime(timeMs) && d->stageValues(values);
    const bool done = staged && d->run(timeMs, [this, timeMs] {
        d->applyStaged(timeMs);
        return true;
    });
    // Also needed when staging fails halfway. It waits until run() is done, because a repeated
    // round reads the staged values again.
    d->clearStaged();
    return done;
}

bool MAlarmEngine::update(const MDataSet &set, int record, qint64 timeMs)
{
    // MDataSet's reads never change it, but are not declared const.
    auto &source = const_cast<MDataSet &>(set);
    if (record < 0 || record >= source.DataNum()) {
        d->error = QStringLiteral("record %1 is not in the data set of %2 records")
                       .arg(record)
                       .arg(source.DataNum());
        return false;
    }
    QVariantHash values;
    MDataType &type = source.DataType();
    const auto take = [&](const QHash<QString, QVector<int>> &fields) {
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (type.FieldIndex(it.key()) < 0)
                continue;
            // A record without the value gives the field's default text, often empty.
            const QVariant v = source.GetFieldValue(it.key(), record).value;
            if (v.userType() != QMetaType::QString || !v.toString().isEmpty())
                values.insert(it.key(), v);
        }
    };
    // The names come from the alarms and not from the data type, so fields no alarm uses are never
    // read. A field in both tables is inserted twice with the same value.
    take(d->watchers);
    take(d->suppressed);
    return update(values, timeMs);
}

bool MAlarmEngine::advanceTo(qint64 timeMs)
{
    // The step does nothing, as run() fires the timers by itself. With a store, this also tries
    // again to send events kept after a failure.
    return d->run(timeMs, [] { return true; });
}

qint64 MAlarmEngine::nextDueTime() const
{
    // The timers are ordered by time, so the first one is the earliest.
    return d->state.timers.empty() ? -1 : d->state.timers.begin()->first;
}

qint64 MAlarmEngine::currentTime() const
{
    return d->state.now;
}

bool MAlarmEngine::acknowledge(const QString &alarm, qint64 timeMs, const QString &user,
                               const QString &comment)
{
    return d->act(alarm, ackAction, 0, timeMs, user, comment);
}

bool MAlarmEngine::acknowledge(const QStringList &alarms, qint64 timeMs, const QString &user,
                               const QString &comment)
{
    // Names are looked up before the run, so one unknown name fails the call with no alarm
    // acknowledged and no timer fired.
    QVector<int> indexes;
    for (const QString &name : alarms) {
        const int i = d->indexByName.value(name, -1);
        if (i < 0) {
            d->error = QStringLiteral("unknown alarm '%1'").arg(name);
            return false;
        }
        indexes.append(i);
    }
    const Action action{ackAction, user, comment};
    return d->run(timeMs, [this, &indexes, &action, timeMs] {
        QStringList refusals;
        // A refused alarm does not stop the others. An unacknowledged alarm listed twice is
        // acknowledged the first time and refused the second as "already acknowledged", so the
        // call gives false although the alarm was acknowledged.
        for (int i : qAsConst(indexes)) {
            const QString why = d->refusal(i, ackAction, 0);
            if (why.isEmpty())
                d->apply(i, action, 0, timeMs);
            else
                refusals.append(QStringLiteral("alarm '%1': %2").arg(d->names.at(i), why));
        }
        d->refused = refusals.join(QStringLiteral("; "));
        return refusals.isEmpty();
    });
}

bool MAlarmEngine::shelve(const QString &alarm, qint64 durationMs, qint64 timeMs,
                          const QString &user, const QString &comment)
{
    return d->act(alarm, shelveAction, durationMs, timeMs, user, comment);
}

bool MAlarmEngine::shelveOnce(const QString &alarm, qint64 timeMs, const QString &user,
                              const QString &comment)
{
    return d->act(alarm, shelveOnceAction, 0, timeMs, user, comment);
}

bool MAlarmEngine::unshelve(const QString &alarm, qint64 timeMs, const QString &user,
                            const QString &comment)
{
    return d->act(alarm, unshelveAction, 0, timeMs, user, comment);
}

bool MAlarmEngine::setOutOfService(const QString &alarm, qint64 timeMs, const QString &user,
                                   const QString &comment)
{
    return d->act(alarm, outOfServiceAction, 0, timeMs, user, comment);
}

bool MAlarmEngine::setInService(const QString &alarm, qint64 timeMs, const QString &user,
                                const QString &comment)
{
    return d->act(alarm, inServiceAction, 0, timeMs, user, comment);
}

int MAlarmEngine::alarmCount() const
{
    return int(d->definitions.size());
}

MAlarmDefinition MAlarmEngine::definition(int index) const
{
    return d->definitions.value(index);
}

int MAlarmEngine::indexOf(const QString &alarm) const
{
    return d->indexByName.value(alarm, -1);
}

MAlarmStatus MAlarmEngine::status(const QString &alarm) const
{
    const int i = indexOf(alarm);
    return i < 0 ? MAlarmStatus() : d->statusOf(i);
}

QVector<MAlarmStatus> MAlarmEngine::statuses() const
{
    QVector<MAlarmStatus> all;
    all.reserve(d->definitions.size());
    for (int i = 0; i < d->definitions.size(); ++i)
        all.append(d->statusOf(i));
    return all;
}

MAlarmStatistics MAlarmEngine::statistics() const
{
    return d->state.statistics;
}

QString MAlarmEngine::errorString() const
{
    return d->error;
}
