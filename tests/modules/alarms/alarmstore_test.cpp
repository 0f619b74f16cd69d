// The engine with a store: events are stored before they are announced, a failed store
// keeps them for the next call, a conflict takes the stored status, and a restart restores.

#include "alarmtesting.h"
#include "memorystore.h"

#include <alarms/malarmengine.h>

#include <gtest/gtest.h>

namespace {

using alarmtesting::alarm;
using alarmtesting::describe;
using Lines = std::vector<std::string>;

// Both alarms have their limit at 10, so in the tests 20 raises one and 0 clears it. They watch
// different fields, which lets a step move one without the other.
MAlarmSet twoAlarms()
{
    MAlarmSet set;
    set.append(alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 10));
    set.append(alarm(QStringLiteral("B"), QStringLiteral("w"), MAlarmDefinition::High, 10));
    return set;
}

// Adds the stored number to each event's description, as in "100 A normal>unacknowledged #1", so
// one comparison covers content, order and numbering.
Lines described(const QVector<MAlarmEvent> &events)
{
    Lines lines;
    for (const MAlarmEvent &e : events)
        lines.push_back(describe(e) + " #" + std::to_string(e.sequence()));
    return lines;
}

// An engine on a store, recording what it announces and what the store held at that moment.
struct Station
{
    // The connections capture this, so a Station must stay where it was built. Inside the
    // constructor the plain name store means the parameter, which is why the lambda writes
    // this->store.
    explicit Station(MemoryStore &store) : store(store), engine(twoAlarms())
    {
        engine.setStore(&store);
        QObject::connect(&engine, &MAlarmEngine::eventsOccurred,
                         [this](const QVector<MAlarmEvent> &events) {
                             announced += events;
                             storedWhenAnnounced.append(int(this->store.events.size()));
                         });
        QObject::connect(&engine, &MAlarmEngine::statusChanged,
                         [this](const QString &alarm) { changed.append(alarm); });
    }

    // Only a reference: the store has to outlive the station, and a second station can be opened
    // on it to play a restart.
    MemoryStore &store;
    MAlarmEngine engine;
    // The events of all announcements in one list, while storedWhenAnnounced below gets one entry
    // per announcement.
    QVector<MAlarmEvent> announced;
    QVector<int> storedWhenAnnounced;
    QStringList changed;
};

TEST(AlarmStore, EventsAreStoredBeforeTheyAreAnnounced)
{
    MemoryStore store;
    Station s(store);
    ASSERT_TRUE(s.engine.update({{QStringLiteral("v"), 20}, {QStringLiteral("w"), 20}}, 100));
    ASSERT_TRUE(s.engine.acknowledge(QStringLiteral("A"), 200, QStringLiteral("op")));
    EXPECT_EQ(described(s.announced),
              (Lines{"100 A normal>unacknowledged #1", "100 B normal>unacknowledged #2",
                     "200 A unacknowledged>acknowledged ack #3"}));
    // Two announcements: the first, of two events, came with 2 in the store, the second with 3.
    // Announcing before storing would give 0 and 2.
    EXPECT_EQ(s.storedWhenAnnounced, (QVector<int>{2, 3}));
    EXPECT_EQ(store.events, s.announced);
    // Both alarms rose in one update, so their events went to the store in a single call.
    EXPECT_EQ(store.calls, 2);
    EXPECT_EQ(store.kept.value(QStringLiteral("A")), s.engine.status(QStringLiteral("A")));
    EXPECT_EQ(store.kept.value(QStringLiteral("B")), s.engine.status(QStringLiteral("B")));
    EXPECT_EQ(s.changed,
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
}

TEST(AlarmStore, AStepWithoutEventsStoresNothing)
{
    MemoryStore store;
    Station s(store);
    ASSERT_TRUE(s.engine.update({{QStringLiteral("v"), 0}}, 100));
    ASSERT_TRUE(s.engine.advanceTo(200));
    EXPECT_EQ(store.calls, 0);
    EXPECT_TRUE(s.announced.isEmpty());
}

TEST(AlarmStore, AFailureKeepsTheEventsForTheNextCall)
{
    MemoryStore store;
    Station s(store);
    // The next two calls of the store fail: the update and the acknowledgement below.
    store.failures = 2;
    EXPECT_FALSE(s.engine.update({{QStringLiteral("v"), 20}}, 100));
    EXPECT_EQ(s.engine.errorString(), QStringLiteral("the store failed: disk full"));
    EXPECT_FALSE(s.engine.acknowledge(QStringLiteral("A"), 200));
    EXPECT_EQ(s.engine.errorString(), QStringLiteral("the store failed: disk full"));
    EXPECT_TRUE(s.announced.isEmpty());
    EXPECT_TRUE(s.changed.isEmpty());
    // The state changed meanwhile, and the next call that reaches the store takes all.
    EXPECT_EQ(s.engine.status(QStringLiteral("A")).state(), MAlarmEvent::Acknowledged);
    ASSERT_TRUE(s.engine.update({{QStringLiteral("w"), 20}}, 300));
    EXPECT_EQ(described(s.announced),
              (Lines{"100 A normal>unacknowledged #1", "200 A unacknowledged>acknowledged ack #2",
                     "300 B normal>unacknowledged #3"}));
    // A single announcement with all three events stored. They keep the times 100 and 200 at which
    // they happened, not the time of the call that stored them.
    EXPECT_EQ(s.storedWhenAnnounced, (QVector<int>{3}));
    EXPECT_EQ(store.events, s.announced);
}

TEST(AlarmStore, AFailureOnAStepWithoutEventsOfItsOwnIsRetried)
{
    MemoryStore store;
    Station s(store);
    store.failures = 1;
    EXPECT_FALSE(s.engine.update({{QStringLiteral("v"), 20}}, 100));
    // Nothing falls due at 150, so only the kept event can be what this call stores.
    ASSERT_TRUE(s.engine.advanceTo(150));
    EXPECT_EQ(described(s.announced), (Lines{"100 A normal>unacknowledged #1"}));
}

TEST(AlarmStore, AnAcknowledgementAnotherStationStoredFirstIsRefused)
{
    MemoryStore store;
    Station s(store);
    ASSERT_TRUE(s.engine.update({{QStringLiteral("v"), 20}, {QStringLiteral("w"), 20}}, 100));
    // Drops what the update recorded, so that the checks below see the acknowledgement alone.
    s.announced.clear();
    s.changed.clear();
    // The other station acknowledged A; this one has not heard of it yet.
    MAlarmStatus acknowledged = store.kept.value(QStringLiteral("A"));
    acknowledged.setState(MAlarmEvent::Acknowledged);
    acknowledged.setProcessState(MAlarmEvent::Acknowledged);
    acknowledged.setChangedAt(150);
    // Changes the stored status without adding an event, so the store still holds two events and
    // B's becomes number 3.
    store.changeElsewhere(acknowledged);

    // One call with two outcomes: it returns false because A was refused, yet the acknowledgement
    // of B is stored and announced.
    EXPECT_FALSE(s.engine.acknowledge({QStringLiteral("A"), QStringLiteral("B")}, 200,
                                      QStringLiteral("op")));
    EXPECT_EQ(s.engine.errorString(), QStringLiteral("alarm 'A': already acknowledged"));
    EXPECT_EQ(described(s.announced), (Lines{"200 B unacknowledged>acknowledged ack #3"}));
    EXPECT_EQ(s.engine.status(QStringLiteral("A")), acknowledged);
    EXPECT_EQ(store.events.size(), 3);
    // A is reported as changed too, although it has no event here: its status was replaced by the
    // stored one.
    EXPECT_EQ(s.changed, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(AlarmStore, AChangeAnotherStationStoredFirstGivesOneEvent)
{
    MemoryStore store;
    Station s(store);
    // The other station saw A rise first and stored it.
    MAlarmStatus active;
    active.setAlarm(QStringLiteral("A"));
    active.setState(MAlarmEvent::Unacknowledged);
    active.setProcessState(MAlarmEvent::Unacknowledged);
    active.setChangedAt(90);
    active.setValue(25.0);
    store.changeElsewhere(active);
    // The engine still takes A for normal and tries to store its own activation, which the store
    // refuses as a conflict. B's is stored all the same and gets number 1.
    ASSERT_TRUE(s.engine.update({{QStringLiteral("v"), 20}, {QStringLiteral("w"), 20}}, 100));
    EXPECT_EQ(described(s.announced), (Lines{"100 B normal>unacknowledged #1"}));
    // The stored status is taken whole: changed at 90 with the value 25, not this station's 100
    // and 20.
    EXPECT_EQ(s.engine.status(QStringLiteral("A")), active);
    // A counts as standing as well, although this station announced no event for it.
    EXPECT_EQ(s.engine.statistics().standingCount(), 2);
}

TEST(AlarmStore, EndlessConflictsEndTheCall)
{
    MemoryStore store;
    Station s(store);
    ASSERT_TRUE(s.engine.update({{QStringLiteral("v"), 20}}, 100));
    // Set only after A has been stored once, so the engine finds a status to take over at each
    // conflict and tries again.
    store.alwaysConflicting = QStringList{QStringLiteral("A")};
    EXPECT_FALSE(s.engine.update({{QStringLiteral("v"), 0}, {QStringLiteral("w"), 20}}, 200));
    EXPECT_EQ(s.engine.errorString(), QStringLiteral("the store named conflicts 8 times in a row"));
    // One call for the first update and eight for the second, which then gives up. Without such a
    // limit the call would never return.
    EXPECT_EQ(store.calls, 9);
    // B was not in conflict, but its event shared the failed calls, so only A's first activation
    // is stored.
    EXPECT_EQ(store.events.size(), 1);
    EXPECT_EQ(s.announced.size(), 1);
}

TEST(AlarmStore, AConflictWithoutAStoredStatusFailsTheCall)
{
    MemoryStore store;
    Station s(store);
    // B has never been stored, so there is no status to take over and the engine can't resolve the
    // conflict by trying again.
    store.alwaysConflicting = QStringList{QStringLiteral("B")};
    EXPECT_FALSE(s.engine.update({{QStringLiteral("w"), 20}}, 100));
    EXPECT_EQ(s.engine.errorString(),
              QStringLiteral("the store named a conflict of alarm 'B' but has no status of it"));
    // The activation isn't kept in the engine: B shows normal again.
    EXPECT_EQ(s.engine.status(QStringLiteral("B")).state(), MAlarmEvent::Normal);
    EXPECT_TRUE(s.announced.isEmpty());
}

TEST(AlarmStore, ARestartRestoresStatesAndShelvingTime)
{
    MemoryStore store;
    {
        // The inner block ends this station while the store lives on, as in a restart.
        Station before(store);
        ASSERT_TRUE(
            before.engine.update({{QStringLiteral("v"), 20}, {QStringLiteral("w"), 20}}, 1000));
        ASSERT_TRUE(before.engine.shelve(QStringLiteral("B"), 10000, 2000));
    }
    Station after(store);
    // 5000 lies before the end of the shelving, so B must still be shelved after the restore.
    ASSERT_TRUE(after.engine.restore(5000)) << after.engine.errorString().toStdString();
    EXPECT_EQ(after.engine.status(QStringLiteral("A")).state(), MAlarmEvent::Unacknowledged);
    EXPECT_EQ(after.engine.status(QStringLiteral("B")).state(), MAlarmEvent::Shelved);
    // Shelved at 2000 for 10000, which ends at 12000. The restart at 5000 doesn't begin the time
    // anew.
    EXPECT_EQ(after.engine.nextDueTime(), 12000);
    // A alone, as a shelved alarm isn't counted as standing.
    EXPECT_EQ(after.engine.statistics().standingCount(), 1);
    ASSERT_TRUE(after.engine.advanceTo(12000));
    // Number 4 goes on from the store's three events: two activations and the shelving. B shows
    // unacknowledged because its value is still above the limit and nobody acknowledged it.
    EXPECT_EQ(described(after.announced), (Lines{"12000 B shelved>unacknowledged #4"}));
    // The value came back with the status: the alarm clears when it falls.
    ASSERT_TRUE(after.engine.update({{QStringLiteral("v"), 0}}, 13000));
    EXPECT_EQ(after.engine.status(QStringLiteral("A")).state(),
              MAlarmEvent::ReturnedUnacknowledged);
}

TEST(AlarmStore, RestoreRefusesAStatusThatDoesNotFitTogether)
{
    MemoryStore store;
    MAlarmStatus wrong;
    wrong.setAlarm(QStringLiteral("A"));
    // The alarm isn't shelved, so it should show its process state; normal over unacknowledged
    // contradicts that.
    wrong.setState(MAlarmEvent::Normal);
    wrong.setProcessState(MAlarmEvent::Unacknowledged);
    store.changeElsewhere(wrong);
    Station s(store);
    EXPECT_FALSE(s.engine.restore(0));
    EXPECT_EQ(s.engine.errorString(),
              QStringLiteral("the stored status of alarm 'A': it shows normal where its settings "
                             "give unacknowledged"));
    // A refused restore leaves the engine with the status it started with.
    EXPECT_EQ(s.engine.status(QStringLiteral("A")).processState(), MAlarmEvent::Normal);

    MAlarmStatus shelvedState;
    shelvedState.setAlarm(QStringLiteral("B"));
    shelvedState.setState(MAlarmEvent::Shelved);
    // Shelving is laid over an alarm and is no state of the process, so it isn't valid here; it
    // appears in the error as its number, 4.
    shelvedState.setProcessState(MAlarmEvent::Shelved);
    // Removes the faulty status of A, so that the next error can only be about B.
    store.kept.clear();
    store.changeElsewhere(shelvedState);
    EXPECT_FALSE(s.engine.restore(0));
    EXPECT_EQ(
        s.engine.errorString(),
        QStringLiteral("the stored status of alarm 'B': process state 4 is none of the four"));
}

} // namespace
