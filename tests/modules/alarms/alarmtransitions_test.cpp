// Every state of an alarm against every event, as the alarm state diagram has them: the
// process states, and shelved, suppressed and out of service with the condition holding or
// clear underneath. The expected outcomes are written out from the diagram, one row each.

#include "alarmtesting.h"

#include <alarms/malarmengine.h>

#include <QVariantHash>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using alarmtesting::Recorder;

// The alarm under test: high at 10, suppressed while "s" is true; "v" is its value.
MAlarmSet oneAlarm()
{
    // No deadband and no delays are given, so one update with 20 raises the alarm at once and one
    // with 0 clears it at once.
    MAlarmDefinition a =
        alarmtesting::alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10.0);
    a.setSuppressedBy(QStringLiteral("s"));
    MAlarmSet set;
    set.append(a);
    return set;
}

// In milliseconds. A shelve taken at 2000 runs until 62000, so it is still in force when the other
// events are applied at 10000.
constexpr qint64 shelveFor = 60000;

// How a starting state is reached, step by step at 1000 ms, 2000 ms, ...
enum class Start
{
    // The order matters: startNames and the completeness check use the value as an index, so a new
    // state needs its name at the same place there.
    Normal,
    Unacknowledged,
    Acknowledged,
    Returned,
    // Holding and Clear tell whether the value is past the limit underneath the state shown, which
    // decides where the alarm goes when that state ends.
    ShelvedHolding,
    ShelvedClear,
    // Has no clear twin, since shelving once is refused while the condition is clear and ends as
    // soon as it clears.
    ShelvedOnce,
    SuppressedHolding,
    SuppressedClear,
    OutOfServiceHolding,
    OutOfServiceClear,
};

// What is done to an alarm in its starting state. The values index eventNames, so both must keep
// the same order.
enum class Event
{
    // Holds and Clears send a value of 20 or 0 whatever it was before, so in some rows they repeat
    // the present condition and must change nothing.
    Holds,
    Clears,
    Ack,
    Shelve,
    ShelveOnce,
    Unshelve,
    // Only time passes, with no update and no operator's call; for a start without a timed shelve
    // it must have no effect.
    Expiry,
    SuppressionOn,
    SuppressionOff,
    OutOfService,
    InService,
};

// One cell of the diagram, run as one test. {ShelvedClear, ShelveOnce, "shelved", 0, "its
// condition is clear"} says that the call is refused for that reason, the alarm stays shelved and
// nothing is announced.
struct Row
{
    Start start;
    Event event;
    const char *state;  // the state shown afterwards
    // May be 1 although the state stays the same: shelving a shelved alarm again is announced, and
    // so is shelving one that is suppressed or out of service.
    int events;         // events the engine announces for the event: 0 or 1
    // The text after "alarm 'A': " in the engine's error. Null with 0 events means the call
    // succeeds and changes nothing, as when a normal alarm is cleared.
    const char *reason; // the refusal's reason, or null when the event is taken
};

// clang-format off
const Row rows[] = {
    // normal
    {Start::Normal, Event::Holds, "unacknowledged", 1, nullptr},
    {Start::Normal, Event::Clears, "normal", 0, nullptr},
    {Start::Normal, Event::Ack, "normal", 0, "it is normal"},
    {Start::Normal, Event::Shelve, "shelved", 1, nullptr},
    {Start::Normal, Event::ShelveOnce, "normal", 0, "its condition is clear"},
    {Start::Normal, Event::Unshelve, "normal", 0, "it is not shelved"},
    {Start::Normal, Event::Expiry, "normal", 0, nullptr},
    {Start::Normal, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::Normal, Event::SuppressionOff, "normal", 0, nullptr},
    {Start::Normal, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::Normal, Event::InService, "normal", 0, "it is in service"},
    // unacknowledged
    {Start::Unacknowledged, Event::Holds, "unacknowledged", 0, nullptr},
    {Start::Unacknowledged, Event::Clears, "returned-unacknowledged", 1, nullptr},
    {Start::Unacknowledged, Event::Ack, "acknowledged", 1, nullptr},
    {Start::Unacknowledged, Event::Shelve, "shelved", 1, nullptr},
    {Start::Unacknowledged, Event::ShelveOnce, "shelved", 1, nullptr},
    {Start::Unacknowledged, Event::Unshelve, "unacknowledged", 0, "it is not shelved"},
    {Start::Unacknowledged, Event::Expiry, "unacknowledged", 0, nullptr},
    {Start::Unacknowledged, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::Unacknowledged, Event::SuppressionOff, "unacknowledged", 0, nullptr},
    {Start::Unacknowledged, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::Unacknowledged, Event::InService, "unacknowledged", 0, "it is in service"},
    // acknowledged
    {Start::Acknowledged, Event::Holds, "acknowledged", 0, nullptr},
    {Start::Acknowledged, Event::Clears, "normal", 1, nullptr},
    {Start::Acknowledged, Event::Ack, "acknowledged", 0, "already acknowledged"},
    {Start::Acknowledged, Event::Shelve, "shelved", 1, nullptr},
    {Start::Acknowledged, Event::ShelveOnce, "shelved", 1, nullptr},
    {Start::Acknowledged, Event::Unshelve, "acknowledged", 0, "it is not shelved"},
    {Start::Acknowledged, Event::Expiry, "acknowledged", 0, nullptr},
    {Start::Acknowledged, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::Acknowledged, Event::SuppressionOff, "acknowledged", 0, nullptr},
    {Start::Acknowledged, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::Acknowledged, Event::InService, "acknowledged", 0, "it is in service"},
    // returned-unacknowledged
    {Start::Returned, Event::Holds, "unacknowledged", 1, nullptr},
    {Start::Returned, Event::Clears, "returned-unacknowledged", 0, nullptr},
    {Start::Returned, Event::Ack, "normal", 1, nullptr},
    {Start::Returned, Event::Shelve, "shelved", 1, nullptr},
    {Start::Returned, Event::ShelveOnce, "returned-unacknowledged", 0, "its condition is clear"},
    {Start::Returned, Event::Unshelve, "returned-unacknowledged", 0, "it is not shelved"},
    {Start::Returned, Event::Expiry, "returned-unacknowledged", 0, nullptr},
    {Start::Returned, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::Returned, Event::SuppressionOff, "returned-unacknowledged", 0, nullptr},
    {Start::Returned, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::Returned, Event::InService, "returned-unacknowledged", 0, "it is in service"},
    // shelved for a time, the condition holding
    {Start::ShelvedHolding, Event::Holds, "shelved", 0, nullptr},
    {Start::ShelvedHolding, Event::Clears, "shelved", 0, nullptr},
    {Start::ShelvedHolding, Event::Ack, "shelved", 0, "it is shelved"},
    {Start::ShelvedHolding, Event::Shelve, "shelved", 1, nullptr},
    {Start::ShelvedHolding, Event::ShelveOnce, "shelved", 1, nullptr},
    {Start::ShelvedHolding, Event::Unshelve, "unacknowledged", 1, nullptr},
    {Start::ShelvedHolding, Event::Expiry, "unacknowledged", 1, nullptr},
    {Start::ShelvedHolding, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::ShelvedHolding, Event::SuppressionOff, "shelved", 0, nullptr},
    {Start::ShelvedHolding, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::ShelvedHolding, Event::InService, "shelved", 0, "it is in service"},
    // shelved for a time, the condition clear
    {Start::ShelvedClear, Event::Holds, "shelved", 0, nullptr},
    {Start::ShelvedClear, Event::Clears, "shelved", 0, nullptr},
    {Start::ShelvedClear, Event::Ack, "shelved", 0, "it is shelved"},
    {Start::ShelvedClear, Event::Shelve, "shelved", 1, nullptr},
    {Start::ShelvedClear, Event::ShelveOnce, "shelved", 0, "its condition is clear"},
    {Start::ShelvedClear, Event::Unshelve, "normal", 1, nullptr},
    {Start::ShelvedClear, Event::Expiry, "normal", 1, nullptr},
    {Start::ShelvedClear, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::ShelvedClear, Event::SuppressionOff, "shelved", 0, nullptr},
    {Start::ShelvedClear, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::ShelvedClear, Event::InService, "shelved", 0, "it is in service"},
    // shelved once (only while the condition holds)
    {Start::ShelvedOnce, Event::Holds, "shelved", 0, nullptr},
    {Start::ShelvedOnce, Event::Clears, "normal", 1, nullptr},
    {Start::ShelvedOnce, Event::Ack, "shelved", 0, "it is shelved"},
    {Start::ShelvedOnce, Event::Shelve, "shelved", 1, nullptr},
    {Start::ShelvedOnce, Event::ShelveOnce, "shelved", 0,
     "already shelved until its condition clears"},
    {Start::ShelvedOnce, Event::Unshelve, "unacknowledged", 1, nullptr},
    {Start::ShelvedOnce, Event::Expiry, "shelved", 0, nullptr},
    {Start::ShelvedOnce, Event::SuppressionOn, "suppressed", 1, nullptr},
    {Start::ShelvedOnce, Event::SuppressionOff, "shelved", 0, nullptr},
    {Start::ShelvedOnce, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::ShelvedOnce, Event::InService, "shelved", 0, "it is in service"},
    // suppressed, the condition holding
    {Start::SuppressedHolding, Event::Holds, "suppressed", 0, nullptr},
    {Start::SuppressedHolding, Event::Clears, "suppressed", 0, nullptr},
    {Start::SuppressedHolding, Event::Ack, "suppressed", 0, "it is suppressed"},
    {Start::SuppressedHolding, Event::Shelve, "suppressed", 1, nullptr},
    {Start::SuppressedHolding, Event::ShelveOnce, "suppressed", 1, nullptr},
    {Start::SuppressedHolding, Event::Unshelve, "suppressed", 0, "it is not shelved"},
    {Start::SuppressedHolding, Event::Expiry, "suppressed", 0, nullptr},
    {Start::SuppressedHolding, Event::SuppressionOn, "suppressed", 0, nullptr},
    {Start::SuppressedHolding, Event::SuppressionOff, "unacknowledged", 1, nullptr},
    {Start::SuppressedHolding, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::SuppressedHolding, Event::InService, "suppressed", 0, "it is in service"},
    // suppressed, the condition clear
    {Start::SuppressedClear, Event::Holds, "suppressed", 0, nullptr},
    {Start::SuppressedClear, Event::Clears, "suppressed", 0, nullptr},
    {Start::SuppressedClear, Event::Ack, "suppressed", 0, "it is suppressed"},
    {Start::SuppressedClear, Event::Shelve, "suppressed", 1, nullptr},
    {Start::SuppressedClear, Event::ShelveOnce, "suppressed", 0, "its condition is clear"},
    {Start::SuppressedClear, Event::Unshelve, "suppressed", 0, "it is not shelved"},
    {Start::SuppressedClear, Event::Expiry, "suppressed", 0, nullptr},
    {Start::SuppressedClear, Event::SuppressionOn, "suppressed", 0, nullptr},
    {Start::SuppressedClear, Event::SuppressionOff, "normal", 1, nullptr},
    {Start::SuppressedClear, Event::OutOfService, "out-of-service", 1, nullptr},
    {Start::SuppressedClear, Event::InService, "suppressed", 0, "it is in service"},
    // out of service, the condition holding
    {Start::OutOfServiceHolding, Event::Holds, "out-of-service", 0, nullptr},
    {Start::OutOfServiceHolding, Event::Clears, "out-of-service", 0, nullptr},
    {Start::OutOfServiceHolding, Event::Ack, "out-of-service", 0, "it is out of service"},
    {Start::OutOfServiceHolding, Event::Shelve, "out-of-service", 1, nullptr},
    {Start::OutOfServiceHolding, Event::ShelveOnce, "out-of-service", 1, nullptr},
    {Start::OutOfServiceHolding, Event::Unshelve, "out-of-service", 0, "it is not shelved"},
    {Start::OutOfServiceHolding, Event::Expiry, "out-of-service", 0, nullptr},
    {Start::OutOfServiceHolding, Event::SuppressionOn, "out-of-service", 0, nullptr},
    {Start::OutOfServiceHolding, Event::SuppressionOff, "out-of-service", 0, nullptr},
    {Start::OutOfServiceHolding, Event::OutOfService, "out-of-service", 0,
     "already out of service"},
    {Start::OutOfServiceHolding, Event::InService, "unacknowledged", 1, nullptr},
    // out of service, the condition clear
    {Start::OutOfServiceClear, Event::Holds, "out-of-service", 0, nullptr},
    {Start::OutOfServiceClear, Event::Clears, "out-of-service", 0, nullptr},
    {Start::OutOfServiceClear, Event::Ack, "out-of-service", 0, "it is out of service"},
    {Start::OutOfServiceClear, Event::Shelve, "out-of-service", 1, nullptr},
    {Start::OutOfServiceClear, Event::ShelveOnce, "out-of-service", 0, "its condition is clear"},
    {Start::OutOfServiceClear, Event::Unshelve, "out-of-service", 0, "it is not shelved"},
    {Start::OutOfServiceClear, Event::Expiry, "out-of-service", 0, nullptr},
    {Start::OutOfServiceClear, Event::SuppressionOn, "out-of-service", 0, nullptr},
    {Start::OutOfServiceClear, Event::SuppressionOff, "out-of-service", 0, nullptr},
    {Start::OutOfServiceClear, Event::OutOfService, "out-of-service", 0,
     "already out of service"},
    {Start::OutOfServiceClear, Event::InService, "normal", 1, nullptr},
};
// clang-format on

const char *const startNames[] = {
    "Normal",          "Unacknowledged",      "Acknowledged",     "Returned",
    "ShelvedHolding",  "ShelvedClear",        "ShelvedOnce",      "SuppressedHolding",
    "SuppressedClear", "OutOfServiceHolding", "OutOfServiceClear"};
// In the order of Event. The names become part of test names, so they may hold only letters,
// digits and underscores.
const char *const eventNames[] = {"Holds",          "Clears",       "Ack",      "Shelve",
                                  "ShelveOnce",     "Unshelve",     "Expiry",   "SuppressionOn",
                                  "SuppressionOff", "OutOfService", "InService"};

// Gives both fields at once, so an update that is about one of them must repeat the other as it
// stood.
QVariantHash values(double v, bool s)
{
    return {{QStringLiteral("v"), v}, {QStringLiteral("s"), s}};
}

// Brings the alarm to `start` by 4000 ms; false when a step fails.
bool reach(MAlarmEngine &e, Start start)
{
    // At most two steps are taken, at 1000 and 2000 ms. The && stops at the first one that fails,
    // so the engine's error text still belongs to that step when the caller prints it.
    const QString a = QStringLiteral("A");
    switch (start) {
    case Start::Normal:
        return e.update(values(0, false), 1000);
    case Start::Unacknowledged:
        return e.update(values(20, false), 1000);
    case Start::Acknowledged:
        return e.update(values(20, false), 1000) && e.acknowledge(a, 2000);
    // The value has to go past the limit first and come back after; an alarm that was clear all
    // along would be normal instead.
    case Start::Returned:
        return e.update(values(20, false), 1000) && e.update(values(0, false), 2000);
    case Start::ShelvedHolding:
        return e.update(values(20, false), 1000) && e.shelve(a, shelveFor, 2000);
    case Start::ShelvedClear:
        return e.update(values(0, false), 1000) && e.shelve(a, shelveFor, 2000);
    // The update with 20 must come first, because shelveOnce is refused while the condition is
    // clear.
    case Start::ShelvedOnce:
        return e.update(values(20, false), 1000) && e.shelveOnce(a, 2000);
    // Value and suppression arrive in the same update, so the alarm goes straight to suppressed
    // without a step at 2000 ms.
    case Start::SuppressedHolding:
        return e.update(values(20, true), 1000);
    case Start::SuppressedClear:
        return e.update(values(0, true), 1000);
    case Start::OutOfServiceHolding:
        return e.update(values(20, false), 1000) && e.setOutOfService(a, 2000);
    case Start::OutOfServiceClear:
        return e.update(values(0, false), 1000) && e.setOutOfService(a, 2000);
    }
    // Reached only by a value outside the enum. Leaving out a default lets the compiler warn when
    // a new state has no case.
    return false;
}

// The suppression field as the start left it.
bool suppressionOf(Start start)
{
    // Must agree with reach(): these two starts are the ones that set the field to true. happen()
    // sends it again, so that a change of value does not lift the suppression by accident.
    return start == Start::SuppressedHolding || start == Start::SuppressedClear;
}

// The value as the start left it.
double valueOf(Start start)
{
    // Must agree with the last value reach() sends for each start. The suppression events repeat
    // it, so that only the suppression changes.
    switch (start) {
    case Start::Unacknowledged:
    case Start::Acknowledged:
    case Start::ShelvedHolding:
    case Start::ShelvedOnce:
    case Start::SuppressedHolding:
    case Start::OutOfServiceHolding:
        return 20;
    // Covers Returned too, which went to 20 but ended at 0, along with Normal and the starts named
    // Clear.
    default:
        return 0;
    }
}

// Applies `event` at 10000 ms (expiry: past the end of a shelve taken at 2000 ms).
bool happen(MAlarmEngine &e, Start start, Event event)
{
    // Hands back the engine's own answer, so false means that the event was refused, and the
    // reason can be read from errorString().
    const QString a = QStringLiteral("A");
    // Later than the last step of reach() at 2000 and before the end of a shelve at 62000. The
    // test expects this very time in the event.
    const qint64 t = 10000;
    const bool s = suppressionOf(start);
    const double v = valueOf(start);
    switch (event) {
    case Event::Holds:
        return e.update(values(20, s), t);
    case Event::Clears:
        return e.update(values(0, s), t);
    case Event::Ack:
        // The user and the comment are passed along, but this test does not look at them in the
        // event.
        return e.acknowledge(a, t, QStringLiteral("op"), QStringLiteral("seen"));
    case Event::Shelve:
        // On an alarm already shelved this starts the time anew, from 10000 to 70000 instead of
        // ending at 62000, and the table expects it to be announced.
        return e.shelve(a, shelveFor, t);
    case Event::ShelveOnce:
        return e.shelveOnce(a, t);
    case Event::Unshelve:
        return e.unshelve(a, t);
    case Event::Expiry:
        // Exactly the moment the shelve ends, 2000 + 60000 = 62000, so the rows also fix that it
        // is over at that millisecond and not one later.
        return e.advanceTo(2000 + shelveFor);
    case Event::SuppressionOn:
        return e.update(values(v, true), t);
    case Event::SuppressionOff:
        // For every start but the two suppressed ones the field is false already, so this update
        // repeats what the engine knows and must announce nothing.
        return e.update(values(v, false), t);
    case Event::OutOfService:
        return e.setOutOfService(a, t);
    case Event::InService:
        return e.setInService(a, t);
    }
    return false;
}

// Takes one row per test, so a wrong cell is reported by its own name and does not hide the
// others.
class Transition : public testing::TestWithParam<Row>
{
};

TEST_P(Transition, FollowsTheDiagram)
{
    const Row &row = GetParam();
    Recorder r(oneAlarm());
    MAlarmEngine &e = r.engine();
    ASSERT_TRUE(reach(e, row.start)) << e.errorString().toStdString();
    // Drops the events made on the way to the start, so that what is counted below comes from the
    // tested event alone.
    r.take();
    // Must be read before the event is applied; the announced event has to name this as its old
    // state.
    const MAlarmEvent::State before = e.status(QStringLiteral("A")).state();

    const bool taken = happen(e, row.start, row.event);

    // Checked for refused events as well: a refusal must leave the alarm in the state it was in.
    EXPECT_EQ(MAlarmEvent::stateName(e.status(QStringLiteral("A")).state()).toStdString(),
              row.state);
    if (row.reason) {
        EXPECT_FALSE(taken);
        EXPECT_EQ(e.errorString().toStdString(), std::string("alarm 'A': ") + row.reason);
    } else {
        EXPECT_TRUE(taken) << e.errorString().toStdString();
        // An event that is taken must leave no error text, even when it changed nothing.
        EXPECT_TRUE(e.errorString().isEmpty());
    }
    // Stops the test on a wrong count, because first() below needs a list that is not empty.
    ASSERT_EQ(r.events.size(), row.events);
    if (row.events == 1) {
        const MAlarmEvent &ev = r.events.first();
        EXPECT_EQ(ev.alarm(), QStringLiteral("A"));
        // Old and new state may be equal: shelving a shelved alarm gives "shelved" for both.
        EXPECT_EQ(ev.oldState(), before);
        EXPECT_EQ(MAlarmEvent::stateName(ev.newState()).toStdString(), row.state);
        // The shelve's end is stamped 62000, every other event with the 10000 used in happen();
        // the two places must change together.
        EXPECT_EQ(ev.time(), row.event == Event::Expiry ? 2000 + shelveFor : 10000);
    }
}

// Gives names such as "Normal_Holds". googletest does not accept the same name twice in a suite,
// so a cell must not be listed twice.
std::string rowName(const testing::TestParamInfo<Row> &info)
{
    return std::string(startNames[int(info.param.start)]) + "_" + eventNames[int(info.param.event)];
}

INSTANTIATE_TEST_SUITE_P(Diagram, Transition, testing::ValuesIn(rows), rowName);

// Longer ways through the diagram, where what happened underneath a state that took
// precedence decides the state the alarm returns to. Steps, one a second from 1000 ms:
// "v=X" and "s=0|1" update, "ack", "shelve" (for 10 s), "once", "unshelve", "oos", "ins",
// "wait" (advances 20 s).
struct Timeline
{
    // Used as the test's name, so letters, digits and underscores only.
    const char *name;
    // Each step must be one the engine takes. A refused step ends the test, so refusals belong in
    // the table above.
    std::vector<const char *> steps;
    const char *state;
    // Tells what the state alone cannot: whether a shelve is still in force and, if so, whether it
    // is a timed one.
    MAlarmStatus::Shelving shelving;
    // In these rows it equals the number of times the alarm becomes unacknowledged: on rising, and
    // again when a shelve, a suppression or being out of service ends with the condition holding.
    qint64 activations;
};

// Two rows differ in whether time passes. In ShelveEndsUnderSuppression the shelve is taken at
// 2000 and would end at 12000; "wait" is due at 4000 and advances to 24000, so at 25000, when the
// suppression goes, no shelve is left and the alarm is announced a second time. In
// SuppressionEndsUnderAShelve the suppression goes at 4000, the shelve is still running, and the
// alarm shows shelved with a single activation.
const Timeline timelines[] = {
    {"ClearedWhileShelvedThenUnshelved",
     {"v=20", "shelve", "v=0", "unshelve"},
     "normal",
     MAlarmStatus::NotShelved,
     1},
    {"HeldAgainWhileOutOfService",
     {"v=20", "oos", "v=0", "v=20", "ins"},
     "unacknowledged",
     MAlarmStatus::NotShelved,
     2},
    {"AcknowledgedThenOutOfServiceIsAnnouncedAnew",
     {"v=20", "ack", "oos", "ins"},
     "unacknowledged",
     MAlarmStatus::NotShelved,
     2},
    {"RisenWhileSuppressed",
     {"v=0", "s=1", "v=20", "s=0"},
     "unacknowledged",
     MAlarmStatus::NotShelved,
     1},
    {"ShelveOnceEndsUnderOutOfService",
     {"v=20", "once", "oos", "v=0", "ins"},
     "normal",
     MAlarmStatus::NotShelved,
     1},
    {"ShelveOnceOutlivesAHoldingCondition",
     {"v=20", "once", "v=25", "oos", "ins"},
     "shelved",
     MAlarmStatus::ShelvedOnce,
     1},
    {"ShelveEndsUnderSuppression",
     {"v=20", "shelve", "s=1", "wait", "s=0"},
     "unacknowledged",
     MAlarmStatus::NotShelved,
     2},
    {"SuppressionEndsUnderAShelve",
     {"v=20", "shelve", "s=1", "s=0"},
     "shelved",
     MAlarmStatus::ShelvedFor,
     1},
    {"ReturnedThenAcknowledgedWhileHeld",
     {"v=20", "v=0", "v=20", "ack", "v=0"},
     "normal",
     MAlarmStatus::NotShelved,
     2},
};

// Takes one timeline per test. Unlike Transition it looks at the end state and the statistics, not
// at the events on the way.
class Way : public testing::TestWithParam<Timeline>
{
};

TEST_P(Way, EndsWhereTheDiagramLeadsIt)
{
    Recorder r(oneAlarm());
    MAlarmEngine &e = r.engine();
    const QString a = QStringLiteral("A");
    // Raised before each step, so the first one happens at 1000 ms.
    qint64 t = 0;
    for (const char *step : GetParam().steps) {
        const std::string s = step;
        t += 1000;
        // Stays false for a step that matches no branch, so a misspelt word in a timeline fails
        // the test instead of being skipped.
        bool done = false;
        // rfind with position 0 tests for a prefix. Each update sends just one field, so the
        // expected results need the engine to remember the other: in RisenWhileSuppressed "s=0"
        // comes without a value, yet the alarm must rise on the earlier 20.
        if (s.rfind("v=", 0) == 0)
            done = e.update({{QStringLiteral("v"), std::stod(s.substr(2))}}, t);
        else if (s.rfind("s=", 0) == 0)
            done = e.update({{QStringLiteral("s"), s == "s=1"}}, t);
        else if (s == "ack")
            done = e.acknowledge(a, t);
        else if (s == "shelve")
            done = e.shelve(a, 10000, t);
        else if (s == "once")
            done = e.shelveOnce(a, t);
        else if (s == "unshelve")
            done = e.unshelve(a, t);
        else if (s == "oos")
            done = e.setOutOfService(a, t);
        else if (s == "ins")
            done = e.setInService(a, t);
        else if (s == "wait")
            done = e.advanceTo(t += 20000);
        // Names the failing step, since the steps after it would start from the wrong state. The
        // advance in "wait" stays in t, so later steps follow it in time.
        ASSERT_TRUE(done) << step << ": " << e.errorString().toStdString();
    }
    const MAlarmStatus status = e.status(a);
    EXPECT_EQ(MAlarmEvent::stateName(status.state()).toStdString(), GetParam().state);
    EXPECT_EQ(status.shelving(), GetParam().shelving);
    // Catches an alarm that ends in the right state but was raised too often or not often enough
    // on the way.
    EXPECT_EQ(e.statistics().activations(a), GetParam().activations);
}

INSTANTIATE_TEST_SUITE_P(Diagram, Way, testing::ValuesIn(timelines),
                         [](const testing::TestParamInfo<Timeline> &info) {
                             // The names must differ from one another, as googletest refuses
                             // duplicates.
                             return std::string(info.param.name);
                         });

// Every state against every event: the table leaves none out.
TEST(TransitionTable, IsComplete)
{
    // One side for each of the 11 starts, the other for each of the 11 events. A new enumerator
    // needs a larger array and loop bound, or its value would index past the end.
    bool seen[11][11] = {};
    for (const Row &row : rows)
        seen[int(row.start)][int(row.event)] = true;
    // Uses EXPECT, so a single run lists every missing pair, for example "Normal x Ack".
    for (int s = 0; s < 11; ++s) {
        for (int ev = 0; ev < 11; ++ev)
            EXPECT_TRUE(seen[s][ev]) << startNames[s] << " x " << eventNames[ev];
    }
}

} // namespace
