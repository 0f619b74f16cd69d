// The engine's timing and counting: delays, deadband, timers between and at updates, the
// order of changes at one moment, the performance figures, and what it refuses.

#include "alarmtesting.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmstatistics.h>

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using alarmtesting::alarm;
using alarmtesting::Recorder;
using Lines = std::vector<std::string>;

// Drives an alarm engine with field values at explicit times and compares the state changes it
// announces, written as lines of time, alarm, old and new state, and action. No real clock is
// involved: time moves only through the times passed to the engine's calls, so delays and shelving
// end when a later call reaches them. A Recorder holds the engine and collects its events until
// take() hands them over. The tests go from single-alarm timing through ordering, operator actions
// and refusals to the statistics counted from the activations.
MAlarmSet setOf(std::initializer_list<MAlarmDefinition> alarms)
{
    MAlarmSet set;
    for (const MAlarmDefinition &a : alarms)
        set.append(a);
    return set;
}

// A series of values of field "v" at times, and the events it must give.
struct Series
{
    const char *name;
    MAlarmDefinition::Kind kind;
    // The limit itself belongs to the alarm: with a High limit of 10, the value 10 raises it and
    // 9.99 does not.
    double limit;
    // Widens the range in which a raised alarm holds, without moving the limit that raises it.
    // HighHigh at 10 with a deadband of 2 still holds at 8 and clears at 7.99; LowLow at 10 holds
    // at 12 and clears at 12.01.
    double deadband;
    // In ms, and the condition must hold throughout: a clear value cancels the delay and the next
    // active one starts it from the beginning. The largest qint64 means that it never ends, even
    // when time is advanced to the largest qint64.
    qint64 onDelay;
    // In ms, counted from the first value past the deadband. In OffDelayHoldsTheAlarm the 8 at
    // 1000 starts it, the 9.5 at 2000 lies within the deadband and cancels it, and the 8 at 3000
    // starts it again, so the alarm returns at 6000.
    qint64 offDelay;
    // Pairs of time in ms and value, in rising time, since the engine refuses a time earlier than
    // its current one.
    std::vector<std::pair<qint64, double>> values;
    qint64 end; // advanced to after the values
    Lines events;
};

// clang-format off
const Series series[] = {
    {"HighAtTheLimitHolds", MAlarmDefinition::High, 10, 0, 0, 0,
     {{0, 9.99}, {10, 10}, {20, 9.99}}, 20,
     {"10 A normal>unacknowledged", "20 A unacknowledged>returned-unacknowledged"}},
    {"LowAtTheLimitHolds", MAlarmDefinition::Low, 10, 0, 0, 0,
     {{0, 10.01}, {10, 10}, {20, 10.01}}, 20,
     {"10 A normal>unacknowledged", "20 A unacknowledged>returned-unacknowledged"}},
    {"HighClearsOnlyPastTheDeadband", MAlarmDefinition::HighHigh, 10, 2, 0, 0,
     {{0, 12}, {10, 8.5}, {20, 8}, {30, 7.99}, {40, 9.5}, {50, 10}}, 50,
     {"0 A normal>unacknowledged", "30 A unacknowledged>returned-unacknowledged",
      "50 A returned-unacknowledged>unacknowledged"}},
    {"LowClearsOnlyPastTheDeadband", MAlarmDefinition::LowLow, 10, 2, 0, 0,
     {{0, 3}, {10, 12}, {20, 12.01}, {30, 11}, {40, 10}}, 40,
     {"0 A normal>unacknowledged", "20 A unacknowledged>returned-unacknowledged",
      "40 A returned-unacknowledged>unacknowledged"}},
    {"OnDelayFiresAtItsOwnTime", MAlarmDefinition::High, 10, 0, 5000, 0,
     {{1000, 20}, {3000, 25}}, 9000, {"6000 A normal>unacknowledged"}},
    {"OnDelayNotYetDue", MAlarmDefinition::High, 10, 0, 5000, 0, {{1000, 20}}, 5999, {}},
    {"OnDelayCancelledByAClearValue", MAlarmDefinition::High, 10, 0, 5000, 0,
     {{1000, 20}, {5999, 9}, {6500, 20}}, 11499, {}},
    {"OnDelayRestartsAfterACancel", MAlarmDefinition::High, 10, 0, 5000, 0,
     {{1000, 20}, {2000, 9}, {3000, 20}}, 8000, {"8000 A normal>unacknowledged"}},
    {"OnDelayDueAtARowFiresBeforeIt", MAlarmDefinition::High, 10, 0, 5000, 0,
     {{1000, 20}, {6000, 0}}, 6000,
     {"6000 A normal>unacknowledged", "6000 A unacknowledged>returned-unacknowledged"}},
    {"OffDelayHoldsTheAlarm", MAlarmDefinition::High, 10, 1, 0, 3000,
     {{0, 20}, {1000, 8}, {2000, 9.5}, {3000, 8}}, 10000,
     {"0 A normal>unacknowledged", "6000 A unacknowledged>returned-unacknowledged"}},
    {"AnEndlessOnDelayNeverEnds", MAlarmDefinition::High, 10, 0,
     std::numeric_limits<qint64>::max(), 0, {{1000, 20}}, std::numeric_limits<qint64>::max(),
     {}},
    {"OnDelayCountsFromTheReturn", MAlarmDefinition::High, 10, 0, 2000, 0,
     {{0, 20}, {3000, 0}, {4000, 20}}, 7000,
     {"2000 A normal>unacknowledged", "3000 A unacknowledged>returned-unacknowledged",
      "6000 A returned-unacknowledged>unacknowledged"}},
};
// clang-format on

class EngineSeries : public testing::TestWithParam<Series>
{
};

// An event must carry the time at which its delay ended, not the time of the call that noticed it:
// in OnDelayFiresAtItsOwnTime the delay begins at 1000 and the engine is next called at 3000 and
// 9000, yet the event says 6000.
TEST_P(EngineSeries, GivesTheEventsAtTheirTimes)
{
    const Series &s = GetParam();
    Recorder r(setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), s.kind, s.limit, s.deadband,
                            s.onDelay, s.offDelay)}));
    for (const auto &tv : s.values)
        ASSERT_TRUE(r.engine().update({{QStringLiteral("v"), tv.second}}, tv.first));
    // The end may equal the time of the last value; advancing to the current time is accepted.
    ASSERT_TRUE(r.engine().advanceTo(s.end));
    EXPECT_EQ(r.take(), s.events);
    EXPECT_EQ(r.engine().currentTime(), s.end);
}

INSTANTIATE_TEST_SUITE_P(Timing, EngineSeries, testing::ValuesIn(series),
                         [](const testing::TestParamInfo<Series> &info) {
                             return std::string(info.param.name);
                         });

TEST(Engine, TimersAtOneMomentComeInTheSetsOrder)
{
    // C is listed first but its delay ends later; A and B end at the same time, in list order.
    Recorder r(setOf(
        {alarm(QStringLiteral("C"), QStringLiteral("v"), MAlarmDefinition::High, 1, 0, 3000),
         alarm(QStringLiteral("B"), QStringLiteral("w"), MAlarmDefinition::High, 1, 0, 2000),
         alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 1, 0, 2000)}));
    ASSERT_TRUE(r.engine().update({{QStringLiteral("v"), 5}, {QStringLiteral("w"), 5}}, 0));
    // The earliest of the running delays: A and B are due at 2000, C at 3000.
    EXPECT_EQ(r.engine().nextDueTime(), 2000);
    ASSERT_TRUE(r.engine().advanceTo(4000));
    EXPECT_EQ(r.take(), (Lines{"2000 B normal>unacknowledged", "2000 A normal>unacknowledged",
                               "3000 C normal>unacknowledged"}));
    // -1 says that no timer is running.
    EXPECT_EQ(r.engine().nextDueTime(), -1);
    EXPECT_EQ(r.emissions, 1); // the update announced nothing; advanceTo all three at once
}

TEST(Engine, ChangesOfOneUpdateComeInTheSetsOrder)
{
    Recorder r(setOf({alarm(QStringLiteral("Z"), QStringLiteral("b"), MAlarmDefinition::High, 1),
                      alarm(QStringLiteral("Y"), QStringLiteral("a"), MAlarmDefinition::Low, 1),
                      alarm(QStringLiteral("X"), QStringLiteral("b"), MAlarmDefinition::High, 2)}));
    // The update names a before b, and the one value of b raises both Z and X, yet the events
    // follow the set's order: Z, Y, X.
    ASSERT_TRUE(r.engine().update({{QStringLiteral("a"), 0}, {QStringLiteral("b"), 5}}, 7));
    EXPECT_EQ(r.take(), (Lines{"7 Z normal>unacknowledged", "7 Y normal>unacknowledged",
                               "7 X normal>unacknowledged"}));
}

TEST(Engine, EvaluatedAfreshAfterUnshelvingWaitsItsOnDelay)
{
    Recorder r(setOf(
        {alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10, 0, 1000)}));
    MAlarmEngine &e = r.engine();
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 20}}, 0));
    // Shelved at 5000 for 60000 ms, so it would last until 65000 if it were not ended by hand.
    ASSERT_TRUE(
        e.shelve(QStringLiteral("A"), 60000, 5000, QStringLiteral("op"), QStringLiteral("noisy")));
    // Unshelving forgets that the alarm was active and evaluates the value still held, 20, as if
    // it were new. The alarm goes to normal first, and its delay of 1000 ms runs from 8000, so it
    // is raised at 9000.
    ASSERT_TRUE(e.unshelve(QStringLiteral("A"), 8000));
    ASSERT_TRUE(e.advanceTo(20000));
    EXPECT_EQ(r.take(),
              (Lines{"1000 A normal>unacknowledged", "5000 A unacknowledged>shelved shelve",
                     "8000 A shelved>normal unshelve", "9000 A normal>unacknowledged"}));
}

TEST(Engine, ShelvingExpiresUnderOutOfService)
{
    Recorder r(
        setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10)}));
    MAlarmEngine &e = r.engine();
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 20}}, 0));
    ASSERT_TRUE(e.shelve(QStringLiteral("A"), 10000, 1000));
    ASSERT_TRUE(e.setOutOfService(QStringLiteral("A"), 2000));
    // The shelving, begun at 1000 for 10000 ms, ends at 11000 while the alarm is out of service.
    // Out of service covers it, so the end shows in shelving() but gives no event and no change of
    // state.
    ASSERT_TRUE(e.advanceTo(30000));
    EXPECT_EQ(e.status(QStringLiteral("A")).shelving(), MAlarmStatus::NotShelved);
    EXPECT_EQ(e.status(QStringLiteral("A")).state(), MAlarmEvent::OutOfService);
    // The value 20 still holds and there is no on-delay, so the alarm is raised at the moment it
    // comes back into service.
    ASSERT_TRUE(e.setInService(QStringLiteral("A"), 31000));
    EXPECT_EQ(r.take(), (Lines{"0 A normal>unacknowledged", "1000 A unacknowledged>shelved shelve",
                               "2000 A shelved>out-of-service out-of-service",
                               "31000 A out-of-service>unacknowledged in-service"}));
}

TEST(Engine, ShelveOnceEndsOnlyPastTheOffDelay)
{
    Recorder r(setOf(
        {alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10, 1, 0, 2000)}));
    MAlarmEngine &e = r.engine();
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 20}}, 0));
    // Takes no duration: this shelving lasts until the alarm's condition clears.
    ASSERT_TRUE(e.shelveOnce(QStringLiteral("A"), 100));
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 9.5}}, 1000)); // within the deadband
    // 5 is past the deadband and starts the off-delay of 2000 ms, so the shelving ends at 4000 and
    // not at 3999. The event has no action, since the engine and not an operator caused it.
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 5}}, 2000));
    ASSERT_TRUE(e.advanceTo(3999));
    EXPECT_EQ(e.status(QStringLiteral("A")).state(), MAlarmEvent::Shelved);
    ASSERT_TRUE(e.advanceTo(4000));
    EXPECT_EQ(r.take(),
              (Lines{"0 A normal>unacknowledged", "100 A unacknowledged>shelved shelve-once",
                     "4000 A shelved>normal"}));
}

TEST(Engine, EventsCarryTheValueTheUserAndTheStation)
{
    Recorder r(
        setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10)}));
    r.engine().setStation(QStringLiteral("north"));
    ASSERT_TRUE(r.engine().update({{QStringLiteral("v"), QStringLiteral("12.5")}}, 0));
    ASSERT_TRUE(r.engine().acknowledge(QStringLiteral("A"), 5, QStringLiteral("anna"),
                                       QStringLiteral("on it")));
    ASSERT_EQ(r.events.size(), 2);
    // The field was given the text "12.5"; the event carries the number it was read as.
    EXPECT_EQ(r.events.at(0).value(), QVariant(12.5));
    EXPECT_TRUE(r.events.at(0).action().isEmpty());
    EXPECT_EQ(r.events.at(1).action(), QStringLiteral("ack"));
    EXPECT_EQ(r.events.at(1).user(), QStringLiteral("anna"));
    EXPECT_EQ(r.events.at(1).comment(), QStringLiteral("on it"));
    // An operator's action has no value of its own, so the event leaves it invalid although the
    // status below still gives 12.5.
    EXPECT_FALSE(r.events.at(1).value().isValid());
    for (const MAlarmEvent &e : qAsConst(r.events)) {
        EXPECT_EQ(e.station(), QStringLiteral("north"));
        EXPECT_EQ(e.sequence(), 0);
    }
    const MAlarmStatus s = r.engine().status(QStringLiteral("A"));
    // The time of the acknowledgement, not of the value that raised the alarm.
    EXPECT_EQ(s.changedAt(), 5);
    EXPECT_EQ(s.value(), QVariant(12.5));
}

TEST(Engine, ReadsARecordOfADataSet)
{
    MAlarmDefinition a =
        alarm(QStringLiteral("A"), QStringLiteral("Level"), MAlarmDefinition::High, 90);
    a.setSuppressedBy(QStringLiteral("Draining"));
    Recorder r(setOf({a}));
    MDataSet set;
    for (const char *name : {"Level", "Draining", "Other"}) {
        auto *f = new MDataFieldType;
        f->name = QLatin1String(name);
        set.DataType().AddField(f);
    }
    MDataFieldValue level(QVariant(95));
    MDataFieldValue draining(QVariant(true));
    // Writing to record 1 gives the data set two records, 0 and 1, with values in the second
    // alone.
    set.SetFieldValue(level, QStringLiteral("Level"), 1);
    set.SetFieldValue(draining, QStringLiteral("Draining"), 1);
    // Records count from 0, so 2 is the first index past the end.
    EXPECT_FALSE(r.engine().update(set, 2, 0));
    EXPECT_EQ(r.engine().errorString(),
              QStringLiteral("record 2 is not in the data set of 2 records"));
    ASSERT_TRUE(r.engine().update(set, 1, 0)) << r.engine().errorString().toStdString();
    // Level 95 is over the limit of 90, but Draining is true in the same record. Both fields are
    // taken together, so the alarm goes straight to suppressed and no unacknowledged event comes
    // before it.
    EXPECT_EQ(r.take(), (Lines{"0 A normal>suppressed"}));
    // Record 0 has no values: the fields keep theirs.
    ASSERT_TRUE(r.engine().update(set, 0, 10)) << r.engine().errorString().toStdString();
    EXPECT_EQ(r.engine().status(QStringLiteral("A")).value(), QVariant(95.0));
    EXPECT_TRUE(r.engine().status(QStringLiteral("A")).isSuppressed());
}

TEST(Engine, RefusesWhatItCannotTakeAndChangesNothing)
{
    MAlarmDefinition a =
        alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10);
    a.setSuppressedBy(QStringLiteral("s"));
    Recorder r(setOf({a}));
    MAlarmEngine &e = r.engine();
    // Leaves the alarm raised and the time at 1000, so that a refused call has something it could
    // wrongly change.
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 20}}, 1000));
    // Taking the events empties the record, so the check at the end sees only what the refused
    // calls announced.
    r.take();
    const MAlarmStatus before = e.status(QStringLiteral("A"));
    const QString A = QStringLiteral("A");
    const QString v = QStringLiteral("v");
    // clang-format off
    const std::pair<std::function<bool()>, const char *> cases[] = {
        {[&] { return e.update({{v, 0}}, 999); },
         "time 999 is earlier than the current time 1000"},
        {[&] { return e.advanceTo(-5); }, "time -5 is before 1970"},
        {[&] { return e.update({{v, QStringLiteral("high")}}, 1000); },
         "field 'v': 'high' is not a number"},
        {[&] { return e.update({{v, qInf()}}, 1000); }, "field 'v': 'inf' is not a number"},
        {[&] { return e.update({{QStringLiteral("s"), QStringLiteral("maybe")}}, 1000); },
         "field 's': 'maybe' is neither true nor false"},
        {[&] { return e.acknowledge(QStringLiteral("B"), 1000); }, "unknown alarm 'B'"},
        {[&] { return e.acknowledge(QStringList{A, QStringLiteral("B")}, 1000); },
         "unknown alarm 'B'"},
        {[&] { return e.shelve(A, 0, 1000); }, "alarm 'A': the duration 0 ms is not more than 0"},
        {[&] { return e.shelve(A, std::numeric_limits<qint64>::max(), 1000); },
         "alarm 'A': the duration 9223372036854775807 ms ends beyond the last time"},
        {[&] { return e.restore(1000); }, "no store is set to restore from"},
    };
    // clang-format on
    for (const auto &c : cases) {
        // Each call must fail for its own reason, and the error text names the value it refused. A
        // shelving of the largest qint64 is refused because adding it to the time 1000 would
        // overflow.
        EXPECT_FALSE(c.first()) << c.second;
        EXPECT_EQ(e.errorString().toStdString(), c.second);
    }
    // This also covers the list of A and the unknown B: an unknown name refuses the whole list, so
    // A is not acknowledged either.
    EXPECT_EQ(e.status(QStringLiteral("A")), before);
    EXPECT_TRUE(r.take().empty());
    EXPECT_EQ(e.currentTime(), 1000);
}

TEST(Engine, AcknowledgesAListAndNamesTheRefusals)
{
    Recorder r(setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10),
                      alarm(QStringLiteral("B"), QStringLiteral("v"), MAlarmDefinition::High, 30),
                      alarm(QStringLiteral("C"), QStringLiteral("v"), MAlarmDefinition::Low, 30)}));
    MAlarmEngine &e = r.engine();
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 20}}, 0));
    r.take();
    // With v at 20, A (High 10) and C (Low 30) are raised and B (High 30) is not. A known alarm
    // that cannot be acknowledged refuses only itself: the call returns false and names B, but A
    // and C are acknowledged. A false result therefore does not mean that nothing changed.
    EXPECT_FALSE(e.acknowledge({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 10,
                               QStringLiteral("op")));
    EXPECT_EQ(e.errorString(), QStringLiteral("alarm 'B': it is normal"));
    EXPECT_EQ(r.take(), (Lines{"10 A unacknowledged>acknowledged ack",
                               "10 C unacknowledged>acknowledged ack"}));
}

TEST(Engine, AnInvalidSetGivesNoAlarms)
{
    MAlarmSet set =
        setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10),
               alarm(QStringLiteral("A"), QStringLiteral("w"), MAlarmDefinition::Low, 0)});
    // The two alarms share the name A, which makes the set invalid. The engine then works with no
    // alarms at all instead of keeping the first, and errorString() says why.
    MAlarmEngine e(set);
    EXPECT_EQ(e.alarmCount(), 0);
    EXPECT_EQ(e.errorString(), QStringLiteral("alarm 'A': Name is used by another alarm"));
    // Still succeeds: without alarms there is nothing that reads the value.
    EXPECT_TRUE(e.update({{QStringLiteral("v"), 20}}, 0));
    EXPECT_TRUE(e.statuses().isEmpty());
}

// Activations of B at the given times; the figures it must give.
TEST(Engine, AHandlerMayUpdateAndActFromAnAnnouncement)
{
    Recorder r(
        setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10),
               alarm(QStringLiteral("B"), QStringLiteral("w"), MAlarmDefinition::High, 10)}));
    MAlarmEngine &e = r.engine();
    bool once = true;
    QObject::connect(&e, &MAlarmEngine::eventsOccurred, [&](const QVector<MAlarmEvent> &) {
        // The calls below announce events themselves and so enter this handler again. exchange()
        // gives true once and clears the flag before they run, which lets only the first
        // announcement act.
        if (!std::exchange(once, false))
            return;
        // These calls run inside the update at time 0 and move the engine's time on to 5 and then
        // 6, so the test's next update must not be earlier than 6.
        e.acknowledge(QStringLiteral("A"), 5);
        e.update({{QStringLiteral("w"), 20}}, 6);
    });
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 20}, {QStringLiteral("w"), 0}}, 0));
    // A was acknowledged by the handler, so on clearing it goes directly to normal and not to
    // returned-unacknowledged.
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 0}}, 10));
    EXPECT_EQ(r.take(), (Lines{"0 A normal>unacknowledged", "5 A unacknowledged>acknowledged ack",
                               "6 B normal>unacknowledged", "10 A acknowledged>normal"}));
}

struct Figures
{
    const char *name;
    // Times in ms at which B is raised; the test clears it at the same time, so each entry is an
    // activation of its own.
    std::vector<qint64> activations;
    // Needs three activations that span less than 60000 ms: 0, 20000 and 59999 count, while 0,
    // 30000 and 60000 do not. Any three in a row will do, not just the first.
    bool chattering;
    // Start times of the ten-minute windows with more than ten activations. Eleven from 600000 to
    // 1199999 all fall in the window starting at 600000. In the row from 0 to 650000 the last one
    // falls in the next window, which leaves ten in the first and no flood.
    std::vector<qint64> floods;
};

const Figures figures[] = {
    {"ThreeWithinAMinuteChatter", {0, 20000, 59999}, true, {}},
    {"ThreeInAMinuteAndAMillisecondDoNot", {0, 30000, 60000}, false, {}},
    {"AnyThreeWithinAMinuteChatter", {0, 100000, 130000, 159000}, true, {}},
    {"ElevenInAWindowFlood",
     {600000, 610000, 620000, 630000, 640000, 650000, 660000, 670000, 680000, 690000, 1199999},
     true,
     {600000}},
    {"TenInAWindowDoNotFlood",
     {0, 65000, 130000, 195000, 260000, 325000, 390000, 455000, 520000, 585000, 650000},
     false,
     {}},
};

class EngineFigures : public testing::TestWithParam<Figures>
{
};

// B makes the listed activations and is left cleared, while A is raised once and stays so. The
// counts can thus be told apart by alarm, and the totals are one more than the number listed.
TEST_P(EngineFigures, CountActivations)
{
    const Figures &f = GetParam();
    Recorder r(setOf({alarm(QStringLiteral("A"), QStringLiteral("w"), MAlarmDefinition::High, 1),
                      alarm(QStringLiteral("B"), QStringLiteral("v"), MAlarmDefinition::High, 1)}));
    MAlarmEngine &e = r.engine();
    for (qint64 t : f.activations) {
        ASSERT_TRUE(e.update({{QStringLiteral("v"), 5}}, t));
        // Without this clear value the alarm would stay raised and the next 5 would be no new
        // activation. Two updates at one time are accepted, as time has only to stay or go
        // forward.
        ASSERT_TRUE(e.update({{QStringLiteral("v"), 0}}, t));
    }
    ASSERT_TRUE(e.update({{QStringLiteral("w"), 5}}, 5000000)); // A, in a window of its own
    const MAlarmStatistics s = e.statistics();
    EXPECT_EQ(s.activations(QStringLiteral("B")), qint64(f.activations.size()));
    EXPECT_EQ(s.activations(QStringLiteral("A")), 1);
    EXPECT_EQ(s.totalActivations(), qint64(f.activations.size()) + 1);
    EXPECT_EQ(s.chatteringAlarms(),
              f.chattering ? QStringList{QStringLiteral("B")} : QStringList());
    const QVector<qint64> floods = s.floodWindows();
    EXPECT_EQ(std::vector<qint64>(floods.cbegin(), floods.cend()), f.floods);
    EXPECT_EQ(s.standingCount(), 1); // A; B returned
    // Adds up all windows to show that they share no activation and leave none out.
    int counted = 0;
    for (qint64 w : s.windows())
        counted += s.activationsInWindow(w);
    EXPECT_EQ(counted, int(f.activations.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Statistics, EngineFigures, testing::ValuesIn(figures),
                         [](const testing::TestParamInfo<Figures> &info) {
                             return std::string(info.param.name);
                         });

// The division rounds down and not towards zero, so times before 1970 get whole windows too: -1
// belongs to the window starting at -600000, not to the one at 0.
TEST(Statistics, WindowsAreAlignedToTenMinutes)
{
    EXPECT_EQ(MAlarmStatistics::windowStart(0), 0);
    EXPECT_EQ(MAlarmStatistics::windowStart(599999), 0);
    EXPECT_EQ(MAlarmStatistics::windowStart(600000), 600000);
    EXPECT_EQ(MAlarmStatistics::windowStart(-1), -600000);
    EXPECT_EQ(MAlarmStatistics::windowStart(-600000), -600000);
}

TEST(Statistics, StandingAlarmsAreTheActiveOnesShown)
{
    Recorder r(setOf({alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 1),
                      alarm(QStringLiteral("B"), QStringLiteral("v"), MAlarmDefinition::High, 2),
                      alarm(QStringLiteral("C"), QStringLiteral("v"), MAlarmDefinition::High, 3)}));
    MAlarmEngine &e = r.engine();
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 5}}, 0));
    EXPECT_EQ(e.statistics().standingCount(), 3);
    // An acknowledged alarm still stands as long as its condition holds.
    ASSERT_TRUE(e.acknowledge(QStringLiteral("A"), 1));
    EXPECT_EQ(e.statistics().standingCount(), 3);
    // Shelved from 2 for 1000 ms, so until 1002; until then B does not count although its
    // condition holds.
    ASSERT_TRUE(e.shelve(QStringLiteral("B"), 1000, 2));
    EXPECT_EQ(e.statistics().standingCount(), 2);
    // 2.5 clears C, whose limit is 3, but keeps A and B active. With B shelved, A alone is left.
    ASSERT_TRUE(e.update({{QStringLiteral("v"), 2.5}}, 3));
    EXPECT_EQ(e.statistics().standingCount(), 1);
    ASSERT_TRUE(e.advanceTo(1002)); // B's shelve ends, its condition holds: anew
    EXPECT_EQ(e.statistics().standingCount(), 2);
    EXPECT_EQ(e.statistics().activations(QStringLiteral("B")), 2);
}

} // namespace
