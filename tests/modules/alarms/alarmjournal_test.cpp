// The alarm journal's tables on both backends: the rows a step writes, the rows it reads,
// steps refused on a changed status, tables that do not fit, and rows a hostile database
// holds.
#include "journalfixture.h"

#include <alarms/malarmjournal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Base time in ms. The expected rows below spell times out as literals, so start + 1500 must print
// as 1700000001500; changing this value breaks those strings.
constexpr qint64 start = 1700000000000;

using State = MAlarmEvent::State;
using JournalTest = JournalFixture<Backend>;

// The column order here is the field order of the '|' separated rows the tests expect, and ORDER
// BY seq makes the comparison independent of how the database returns rows.
const QString selectEvents = QStringLiteral(
    "SELECT seq, t, alarm, old_state, new_state, value, action, user_name, comment, station "
    "FROM alarm_events ORDER BY seq");
// Sorted by alarm name, so expected lists put Pump before TankHigh and TankHigh before TankLow,
// whatever order the step stored them in.
const QString selectStatus = QStringLiteral(
    "SELECT alarm, state, process_state, shelving, shelved_until, suppressed, out_of_service, "
    "changed_at, value, condition_since, seq FROM alarm_status ORDER BY alarm");

// Stores three steps through the journal and compares both tables as plain text, read by SQL
// rather than by the journal. An error made alike in writing and reading would not cancel itself
// out here.
TEST_P(JournalTest, StepsAreTheRowsWrittenByHand)
{
    // Both alarms rise in one step at the same time, so only the sequence number tells their
    // order.
    QVector<MAlarmEvent> first{
        journalEvent(start, QStringLiteral("TankHigh"), State::Normal, State::Unacknowledged, 95.5),
        journalEvent(start, QStringLiteral("TankLow"), State::Normal, State::Unacknowledged, 2)};
    MAlarmStatus high = journalStatus(QStringLiteral("TankHigh"), State::Unacknowledged,
                                      State::Unacknowledged, start, 95.5);
    MAlarmStatus low = journalStatus(QStringLiteral("TankLow"), State::Unacknowledged,
                                     State::Unacknowledged, start, 2);
    QStringList conflicts;
    QString error;
    // store() writes the numbers it gave into the events it is passed, which is why the vectors
    // are not const; the two lines below read them back from there.
    ASSERT_TRUE(journal->store(first, {high, low}, &conflicts, &error)) << qPrintable(error);
    EXPECT_EQ(first.at(0).sequence(), 1);
    EXPECT_EQ(first.at(1).sequence(), 2);

    // The comment carries the separator '|' and both kinds of quote, to show that a text reaches
    // its column unchanged whatever SQL characters it holds. The value is an empty QVariant, which
    // has to become NULL.
    QVector<MAlarmEvent> second{journalEvent(start + 1500, QStringLiteral("TankHigh"),
                                             State::Unacknowledged, State::Shelved, QVariant(),
                                             QStringLiteral("shelve"), QStringLiteral("anna"),
                                             QStringLiteral("pump 2 | on \"repair\"'s list"))};
    // Shelved at start + 1500 for 600000 ms, hence until start + 601500, which the status row
    // shows as 1700000601500.
    high = journalStatus(QStringLiteral("TankHigh"), State::Shelved, State::Unacknowledged,
                         start + 1500, 95.5, MAlarmStatus::ShelvedFor, start + 601500);
    // Differs from the time of change on purpose, so that swapping condition_since and changed_at
    // would show. A status that sets none is stored with -1, as the TankLow row shows.
    high.setConditionSince(start + 1200);
    // Only state, flag and value change; the time of change stays at start, so the TankLow row
    // still ends up with changed_at 1700000000000 although its event is 1500 ms later.
    low.setSuppressed(true);
    low.setState(State::Suppressed);
    // A boolean value goes into a floating-point column, so the rows show it as 1 and not as true.
    low.setValue(true);
    QVector<MAlarmEvent> third{journalEvent(start + 1500, QStringLiteral("TankLow"),
                                            State::Unacknowledged, State::Suppressed, true)};
    // Neither step reads the statuses first: the journal goes on from those it stored itself in
    // the step before. Numbers continue across steps, 3 for this one and 4 for the next.
    ASSERT_TRUE(journal->store(second, {high}, &conflicts, &error)) << qPrintable(error);
    ASSERT_TRUE(journal->store(third, {low}, &conflicts, &error)) << qPrintable(error);
    EXPECT_EQ(second.at(0).sequence(), 3);
    EXPECT_EQ(third.at(0).sequence(), 4);

    // An absent value is NULL, while an absent action, user or comment is an empty text, seen as
    // nothing between two separators. The last field is the station the fixture's events carry by
    // default.
    EXPECT_EQ(
        journalRows(agent, selectEvents),
        (QStringList{"1|1700000000000|TankHigh|normal|unacknowledged|95.5||||north",
                     "2|1700000000000|TankLow|normal|unacknowledged|2||||north",
                     "3|1700000001500|TankHigh|unacknowledged|shelved|NULL|shelve|anna|pump 2 | on "
                     "\"repair\"'s list|north",
                     "4|1700000001500|TankLow|unacknowledged|suppressed|1||||north"}));
    // The last column is the number of the alarm's latest event, filled in by store(): 3 for
    // TankHigh after its shelving, 4 for TankLow after its suppression.
    EXPECT_EQ(journalRows(agent, selectStatus),
              (QStringList{"TankHigh|shelved|unacknowledged|for|1700000601500|0|0|1700000001500|"
                           "95.5|1700000001200|3",
                           "TankLow|suppressed|unacknowledged|no|0|1|0|1700000000000|1|-1|4"}));
}

// The reverse of the test above: SQL writes the rows and the journal reads them, so the stored
// words, such as 'out-of-service' or 'returned-unacknowledged', are pinned down without help from
// store().
TEST_P(JournalTest, HandWrittenRowsReadBackExactly)
{
    // The event numbers are 1, 2, 3 and 5. The gap at 4 lets the checks below tell a sequence
    // number from a row count or a position.
    QString error;
    ASSERT_TRUE(runStatements(
        agent,
        {QStringLiteral("INSERT INTO alarm_events VALUES "
                        "(1, 1700000000000, 'TankHigh', 'normal', 'unacknowledged', 91.25, '', "
                        "'', '', 'north'), "
                        "(2, 1700000060000, 'TankHigh', 'unacknowledged', 'acknowledged', NULL, "
                        "'ack', 'anna', 'seen', 'south'), "
                        "(3, 1700000120000, 'Pump', 'normal', 'out-of-service', NULL, "
                        "'out-of-service', 'ben', '', 'north'), "
                        "(5, 1700000180000, 'TankHigh', 'acknowledged', 'normal', 40, '', '', "
                        "'', 'north')"),
         QStringLiteral(
             "INSERT INTO alarm_status VALUES "
             "('TankHigh', 'normal', 'normal', 'no', 0, 0, 0, 1700000180000, 40, -1, 5), "
             "('Pump', 'out-of-service', 'returned-unacknowledged', 'for', "
             "1700000900000, 0, 1, 1700000120000, NULL, 1700000100000, 3)")},
        &error))
        << qPrintable(error);

    QVector<MAlarmEvent> expected{
        journalEvent(1700000000000, QStringLiteral("TankHigh"), State::Normal,
                     State::Unacknowledged, 91.25),
        journalEvent(1700000060000, QStringLiteral("TankHigh"), State::Unacknowledged,
                     State::Acknowledged, QVariant(), QStringLiteral("ack"), QStringLiteral("anna"),
                     QStringLiteral("seen"), QStringLiteral("south")),
        journalEvent(1700000120000, QStringLiteral("Pump"), State::Normal, State::OutOfService,
                     QVariant(), QStringLiteral("out-of-service"), QStringLiteral("ben")),
        journalEvent(1700000180000, QStringLiteral("TankHigh"), State::Acknowledged, State::Normal,
                     40.0)};
    // The same numbers as inserted, gap included, given by hand because these events never went
    // through store().
    const qint64 sequences[] = {1, 2, 3, 5};
    for (int i = 0; i < expected.size(); ++i)
        expected[i].setSequence(sequences[i]);

    // An empty result alone does not tell a failed read from one that found nothing, so ok is
    // checked next to the results.
    bool ok = false;
    // The first argument is the lowest sequence number wanted, the second the most events
    // returned: read(3, 1) gives only event 3, at index 2 of the expected ones.
    EXPECT_EQ(journal->read(1, 100, &ok), expected);
    EXPECT_TRUE(ok) << qPrintable(journal->errorString());
    EXPECT_EQ(journal->read(3, 1, &ok), expected.mid(2, 1));
    // Starting beyond the last number is no failure: the result is empty and ok is true.
    EXPECT_EQ(journal->read(6, 10, &ok), QVector<MAlarmEvent>());
    EXPECT_TRUE(ok);
    // A page of a time range, then the next one from after its last sequence number.
    const QVector<MAlarmEvent> page = journal->readTimes(1700000060000, 1700000180000, 0, 2, &ok);
    // Events 2 and 3 come first. The next page starts at 3 + 1 = 4, a number no row has, and must
    // go on with event 5. Both ends of the time range count, since event 2 lies on its start and
    // event 5 on its end.
    EXPECT_EQ(page, expected.mid(1, 2));
    EXPECT_EQ(
        journal->readTimes(1700000060000, 1700000180000, page.constLast().sequence() + 1, 2, &ok),
        expected.mid(3, 1));
    // Four rows although the highest number is 5. The count over a time range includes both ends
    // as well, here events 2 and 3.
    EXPECT_EQ(journal->count(), 4);
    EXPECT_EQ(journal->count(1700000060000, 1700000120000), 2);
    EXPECT_EQ(journal->lastSequence(), 5);

    // Shown state and process state differ here: the alarm is out of service while the process
    // beneath it has returned unacknowledged. Both must survive the reading, along with a shelving
    // that runs at the same time.
    MAlarmStatus pump =
        journalStatus(QStringLiteral("Pump"), State::OutOfService, State::ReturnedUnacknowledged,
                      1700000120000, QVariant(), MAlarmStatus::ShelvedFor, 1700000900000);
    pump.setOutOfService(true);
    pump.setConditionSince(1700000100000);
    const MAlarmStatus high = journalStatus(QStringLiteral("TankHigh"), State::Normal,
                                            State::Normal, 1700000180000, 40.0);
    QVector<MAlarmStatus> statuses;
    // Needed for more than the comparison: these rows were put in by SQL, and the store() below is
    // let through only because the journal has read them. Without this call the step would be a
    // conflict, as for a journal that never read the statuses.
    ASSERT_TRUE(journal->statuses(&statuses, &error)) << qPrintable(error);
    // Pump comes first although TankHigh was inserted first: statuses are returned by alarm name.
    EXPECT_EQ(statuses, (QVector<MAlarmStatus>{pump, high}));

    // The next step goes on after the highest sequence number.
    QVector<MAlarmEvent> next{journalEvent(1700000240000, QStringLiteral("TankHigh"), State::Normal,
                                           State::Unacknowledged, 99.0)};
    QStringList conflicts;
    ASSERT_TRUE(journal->store(next,
                               {journalStatus(QStringLiteral("TankHigh"), State::Unacknowledged,
                                              State::Unacknowledged, 1700000240000, 99.0)},
                               &conflicts, &error))
        << qPrintable(error);
    // 6 follows the highest number, 5. A number taken from the row count would be 4 + 1 = 5 and
    // collide with a stored event.
    EXPECT_EQ(next.at(0).sequence(), 6);
}

TEST_P(JournalTest, ReadLimitsAreRefused)
{
    // Starts as true, so that the false checked below can only come from read() itself.
    bool ok = true;
    EXPECT_TRUE(journal->read(1, 0, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_NE(journal->errorString().indexOf(QStringLiteral("1 to 100000 events, not 0")), -1)
        << qPrintable(journal->errorString());
    // One event above the upper limit; together with the 0 above, both ends of the allowed range
    // are covered.
    journal->read(1, MAlarmJournal::maxReadRows + 1, &ok);
    EXPECT_FALSE(ok);
}

// Another station changed the alarm after this journal read it: the step is refused as a
// whole, naming the alarm, and nothing of it is written.
TEST_P(JournalTest, StepOnAChangedStatusIsAConflictAndStoresNothing)
{
    // Two alarms, because the refused step has to hold one that would pass and one that would not.
    const QString tank = QStringLiteral("TankHigh");
    const QString pump = QStringLiteral("Pump");
    QVector<MAlarmEvent> raise{
        journalEvent(start, tank, State::Normal, State::Unacknowledged, 95.0),
        journalEvent(start, pump, State::Normal, State::Unacknowledged, 1.0)};
    const MAlarmStatus raisedTank =
        journalStatus(tank, State::Unacknowledged, State::Unacknowledged, start, 95.0);
    const MAlarmStatus raisedPump =
        journalStatus(pump, State::Unacknowledged, State::Unacknowledged, start, 1.0);
    QStringList conflicts;
    QString error;
    ASSERT_TRUE(journal->store(raise, {raisedTank, raisedPump}, &conflicts, &error))
        << qPrintable(error);

    // A connection of its own to the same database, standing for the other station. What it reads
    // now is what its later step is compared against.
    std::unique_ptr<MSqlDataAgent> otherAgent = secondAgent();
    MAlarmJournal other(*otherAgent);
    QVector<MAlarmStatus> seen;
    ASSERT_TRUE(other.statuses(&seen, &error)) << qPrintable(error);

    // The time of change stays at start, so the tank's row still shows 1700000000000 after the
    // acknowledgement; its seq moving from 1 to 3 shows that it was written.
    MAlarmStatus acknowledged = raisedTank;
    acknowledged.setState(State::Acknowledged);
    acknowledged.setProcessState(State::Acknowledged);
    QVector<MAlarmEvent> ack{journalEvent(start + 10, tank, State::Unacknowledged,
                                          State::Acknowledged, QVariant(), QStringLiteral("ack"),
                                          QStringLiteral("anna"))};
    ASSERT_TRUE(journal->store(ack, {acknowledged}, &conflicts, &error)) << qPrintable(error);
    // Taken after the acknowledgement and before the refused step, so that a single event left
    // behind by that step would make the comparison below fail.
    const QStringList rows = journalRows(agent, selectEvents);

    // The other station still holds the statuses it read: both its acknowledgements start
    // from them, the tank's no longer holds.
    QVector<MAlarmEvent> late{
        journalEvent(start + 20, pump, State::Unacknowledged, State::Acknowledged, QVariant(),
                     QStringLiteral("ack"), QStringLiteral("ben")),
        journalEvent(start + 20, tank, State::Unacknowledged, State::Acknowledged, QVariant(),
                     QStringLiteral("ack"), QStringLiteral("ben"))};
    // The pump's status is still the one the other station read, so this half of the step would
    // pass alone. It also comes first, so a step written up to the conflict would leave the pump
    // acknowledged.
    MAlarmStatus pumpAcknowledged = raisedPump;
    pumpAcknowledged.setState(State::Acknowledged);
    pumpAcknowledged.setProcessState(State::Acknowledged);
    // A conflict is reported through the list of alarms and leaves the error empty. Clearing it
    // first makes sure the check below sees this call's text only.
    error.clear();
    EXPECT_FALSE(other.store(late, {pumpAcknowledged, acknowledged}, &conflicts, &error));
    EXPECT_EQ(conflicts, QStringList{tank});
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // A refused step hands out no numbers: the caller's events keep 0, so they can be passed to
    // store() again.
    EXPECT_EQ(late.at(0).sequence(), 0);
    EXPECT_EQ(journalRows(agent, selectEvents), rows);
    // The pump still has the state and number 2 from the raise, the tank those of the first
    // station's acknowledgement.
    EXPECT_EQ(journalRows(agent, selectStatus),
              (QStringList{"Pump|unacknowledged|unacknowledged|no|0|0|0|1700000000000|1|-1|2",
                           "TankHigh|acknowledged|acknowledged|no|0|0|0|1700000000000|95|-1|3"}));

    // Taken afresh, the statuses let the pump's acknowledgement through.
    ASSERT_TRUE(other.statuses(&seen, &error)) << qPrintable(error);
    // Only the pump's event is tried again, since the tank has already been acknowledged by the
    // first station.
    QVector<MAlarmEvent> retry = late.mid(0, 1);
    ASSERT_TRUE(other.store(retry, {pumpAcknowledged}, &conflicts, &error)) << qPrintable(error);
    // 4 follows the first station's 3, so the refused step left no gap in the numbers.
    EXPECT_EQ(retry.at(0).sequence(), 4);

    // A journal that never read the statuses finds the alarm stored by another: a conflict,
    // too, not a second row.
    MAlarmJournal fresh(*otherAgent);
    // The journal 'fresh' shares its agent with 'other', which has read the statuses. That it
    // still meets a conflict shows that the known statuses belong to the journal object and not to
    // the connection.
    QVector<MAlarmEvent> again{
        journalEvent(start + 30, tank, State::Normal, State::Unacknowledged, 97.0)};
    EXPECT_FALSE(fresh.store(again, {raisedTank}, &conflicts, &error));
    EXPECT_EQ(conflicts, QStringList{tank});
}

TEST_P(JournalTest, EventsThatCannotBeStoredAreRefusedBeforeAnythingIsWritten)
{
    // The status used throughout is a good one, so each refusal can only come from the event.
    QStringList conflicts;
    QString error;
    const MAlarmStatus status = journalStatus(QStringLiteral("TankHigh"), State::Unacknowledged,
                                              State::Unacknowledged, start, 95.0);
    // One character more than the 200 allowed. A name that is too long is refused, unlike a
    // comment, which is cut.
    QVector<MAlarmEvent> longName{journalEvent(start, QString(201, QLatin1Char('n')), State::Normal,
                                               State::Unacknowledged, 95.0)};
    EXPECT_FALSE(journal->store(longName, {status}, &conflicts, &error));
    EXPECT_NE(error.indexOf(QStringLiteral("alarm is longer than 200 characters")), -1)
        << qPrintable(error);
    // The message counts events from 1, so the only event of the step is number 1.
    QVector<MAlarmEvent> noName{
        journalEvent(start, QString(), State::Normal, State::Unacknowledged, 95.0)};
    EXPECT_FALSE(journal->store(noName, {status}, &conflicts, &error));
    EXPECT_NE(error.indexOf(QStringLiteral("alarm event 1 names no alarm")), -1)
        << qPrintable(error);
    // An event that cannot be stored is an error and not a conflict; reading the statuses again
    // would not help the caller.
    EXPECT_TRUE(conflicts.isEmpty());
    EXPECT_EQ(journal->count(), 0);
    EXPECT_EQ(journalRows(agent, selectStatus), QStringList());

    // A comment beyond its limit is stored cut to it.
    QVector<MAlarmEvent> longComment{journalEvent(start, QStringLiteral("TankHigh"), State::Normal,
                                                  State::Unacknowledged, 95.0, QString(), QString(),
                                                  QString(2500, QLatin1Char('c')))};
    ASSERT_TRUE(journal->store(longComment, {status}, &conflicts, &error)) << qPrintable(error);
    // The cut is made in the caller's event too, 2500 characters down to 2000, so that what the
    // caller holds agrees with the stored row.
    EXPECT_EQ(longComment.at(0).comment().size(), MAlarmJournal::maxCommentLength);
    bool ok = false;
    // value(0) gives a default event if the read returned none, so a failed read shows up as a
    // wrong comment instead of an index out of range.
    EXPECT_EQ(journal->read(1, 1, &ok).value(0).comment(), QString(2000, QLatin1Char('c')));
}

// The highest sequence number is a text: the step fails, naming the table, and writes nothing.
// Only SQLite lets a text into a BIGINT column.
using SqliteJournalTest = JournalFixture<Backend>;

TEST_P(SqliteJournalTest, StepAfterASequenceNumberThatIsNoneFails)
{
    QString error;
    // SQLite sorts a text above every integer, so 'many' is what a search for the highest number
    // finds, and no next number can follow from it.
    ASSERT_TRUE(runStatements(agent,
                              {QStringLiteral("INSERT INTO alarm_events VALUES ('many', 0, 'A', "
                                              "'normal', 'normal', NULL, '', '', '', '')")},
                              &error))
        << qPrintable(error);
    QVector<MAlarmEvent> events{journalEvent(start, QStringLiteral("TankHigh"), State::Normal,
                                             State::Unacknowledged, 95.0)};
    QStringList conflicts;
    EXPECT_FALSE(journal->store(events,
                                {journalStatus(QStringLiteral("TankHigh"), State::Unacknowledged,
                                               State::Unacknowledged, start, 95.0)},
                                &conflicts, &error));
    EXPECT_TRUE(conflicts.isEmpty());
    EXPECT_NE(error.indexOf(QStringLiteral(
                  "alarm journal table 'alarm_events' holds a sequence number that is not one")),
              -1)
        << qPrintable(error);
    EXPECT_EQ(journalRows(agent, selectStatus), QStringList());
    // -1 marks the failure, so a caller has to check for it before adding one.
    EXPECT_EQ(journal->lastSequence(), -1);
}

// A plain TEST without the fixture, as it needs no database: the agent is made and never
// connected.
TEST(AlarmJournal, AgentWithoutConnectionFailsEveryCall)
{
    MSqlDataAgent agent;
    MAlarmJournal journal(agent);
    const QString expected =
        QStringLiteral("the alarm journal's agent is not connected to a database");
    EXPECT_FALSE(journal.create());
    EXPECT_EQ(journal.errorString(), expected);
    QVector<MAlarmEvent> events{journalEvent(start, QStringLiteral("TankHigh"), State::Normal,
                                             State::Unacknowledged, 95.0)};
    QStringList conflicts;
    QString error;
    EXPECT_FALSE(journal.store(events, {}, &conflicts, &error));
    // store() reports through its error argument, where create() above left its message in
    // errorString(); the text is the same.
    EXPECT_EQ(error, expected);
    EXPECT_EQ(events.at(0).sequence(), 0);
    bool ok = true;
    EXPECT_TRUE(journal.read(1, 10, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // -1 and not 0, which would read as an empty journal.
    EXPECT_EQ(journal.count(), -1);
    QVector<MAlarmStatus> statuses;
    EXPECT_FALSE(journal.statuses(&statuses, &error));
}

// Tables made by hand that do not fit: create() and check() refuse them, naming the table
// and the column.
struct MisfitCase
{
    // Identifies the case in test output, here and in PrintTo().
    std::string name;
    // The whole CREATE TABLE statement for alarm_events, run as it stands.
    QString events;
    // A part of the expected message, looked up by indexOf(), so it need not be complete.
    QString message;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the struct;
// without it a failing case would be printed as raw bytes.
void PrintTo(const MisfitCase &c, std::ostream *os)
{
    *os << c.name;
}

class JournalMisfitTest : public JournalFixture<std::tuple<Backend, MisfitCase>>
{
protected:
    // With false the tables are left to the test, which creates its own under the same names.
    JournalMisfitTest() : JournalFixture(false) {}
};

// A status table that passes the journal's checks, so that in the misfit cases only alarm_events
// can be the reason for a refusal.
const QString fittingStatus = QStringLiteral(
    "CREATE TABLE alarm_status (alarm TEXT PRIMARY KEY, state TEXT, process_state TEXT, "
    "shelving TEXT, shelved_until BIGINT, suppressed INTEGER, out_of_service INTEGER, "
    "changed_at BIGINT, value DOUBLE PRECISION, condition_since BIGINT, seq BIGINT)");

TEST_P(JournalMisfitTest, TableThatDoesNotFitIsRefusedByName)
{
    const MisfitCase &c = std::get<1>(GetParam());
    QString error;
    ASSERT_TRUE(runStatements(agent, {c.events, fittingStatus}, &error)) << qPrintable(error);
    EXPECT_FALSE(journal->create());
    EXPECT_NE(journal->errorString().indexOf(c.message), -1) << qPrintable(journal->errorString());
    // Run after create() has failed: the failed call must not have altered the table into one that
    // fits. Reading is refused as well.
    EXPECT_FALSE(journal->check());
    bool ok = true;
    journal->read(1, 10, &ok);
    EXPECT_FALSE(ok);
}

const QString eventsWith(const QString &timeType, const QString &extra = QString())
{
    // The second placeholder comes right after the last column, so extra has to begin with a
    // comma. Left empty, the table ends at comment and has no station column, which is the
    // NoStation case.
    return QStringLiteral("CREATE TABLE alarm_events (seq BIGINT PRIMARY KEY, t %1, alarm TEXT, "
                          "old_state TEXT, new_state TEXT, value DOUBLE PRECISION, action TEXT, "
                          "user_name TEXT, comment TEXT%2)")
        .arg(timeType, extra);
}

// Each case spoils one thing only: the first has a proper time type but no station, the others
// have the station and a wrong type for t.
const MisfitCase misfitCases[] = {
    {"NoStation", eventsWith(QStringLiteral("BIGINT")),
     QStringLiteral("'station' is not a column of table 'alarm_events'")},
    {"TextTimes", eventsWith(QStringLiteral("TEXT"), QStringLiteral(", station TEXT")),
     QStringLiteral("column 't' of alarm journal table 'alarm_events' is of type")},
    {"RealTimes", eventsWith(QStringLiteral("DOUBLE PRECISION"), QStringLiteral(", station TEXT")),
     QStringLiteral("column 't' of alarm journal table 'alarm_events'")},
};

INSTANTIATE_TEST_SUITE_P(Backends, JournalMisfitTest, onBothBackends(misfitCases),
                         backendCaseName<MisfitCase>);

// PostgreSQL's INTEGER has 32 bits, too few for a time in ms; SQLite's has 64.
const MisfitCase narrowCases[] = {
    {"NarrowTimes", eventsWith(QStringLiteral("INTEGER"), QStringLiteral(", station TEXT")),
     QStringLiteral("column 't' of alarm journal table 'alarm_events' is of type")},
};

// Combine() makes the pairs of backend and case the fixture takes as its parameter, here 1 x 1 = 1
// run. The prefix has to differ from the one above, because both instantiate the same suite.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, JournalMisfitTest,
                         testing::Combine(testing::Values(Backend::PostgreSQL),
                                          testing::ValuesIn(narrowCases)),
                         backendCaseName<MisfitCase>);

TEST_P(JournalTest, CreateTwiceKeepsWhatIsStored)
{
    QVector<MAlarmEvent> events{journalEvent(start, QStringLiteral("TankHigh"), State::Normal,
                                             State::Unacknowledged, 95.0)};
    QStringList conflicts;
    QString error;
    ASSERT_TRUE(journal->store(events,
                               {journalStatus(QStringLiteral("TankHigh"), State::Unacknowledged,
                                              State::Unacknowledged, start, 95.0)},
                               &conflicts, &error));
    // The tables exist and hold a row by now, so create() must accept them as they are and neither
    // fail nor make them anew.
    ASSERT_TRUE(journal->create()) << qPrintable(journal->errorString());
    // A new journal with nothing remembered from the step, so the count of 1 comes from the
    // database.
    MAlarmJournal second(agent);
    ASSERT_TRUE(second.create()) << qPrintable(second.errorString());
    EXPECT_EQ(second.count(), 1);
}

// Rows a hostile database holds, in tables of the journal's columns without their
// constraints: every read fails with an error naming the table, the row and the column,
// shows at most a short piece of what it found, and the host goes on.
struct HostileCase
{
    std::string name;
    // The row's values; on SQLite `sqliteRow` where the two differ.
    QString row;
    // Empty means that row serves both backends. Cases for SQLite alone fill this one and leave
    // row empty.
    QString sqliteRow;
    // Chooses the table the row goes into and, with it, the call under test: statuses() if true,
    // read() if false.
    bool statusTable;
    QString message;
    // Only SQLite keeps a value of another type in a column.
    bool sqliteOnly;
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

class JournalHostileTest : public JournalFixture<std::tuple<Backend, HostileCase>>
{
protected:
    JournalHostileTest() : JournalFixture(false) {}
};

// The column types are kept, so the journal gets as far as reading rows; the missing NOT NULL and
// key constraints are what lets the bad ones in.
const QString looseEvents = QStringLiteral(
    "CREATE TABLE alarm_events (seq BIGINT, t BIGINT, alarm TEXT, old_state TEXT, new_state "
    "TEXT, value DOUBLE PRECISION, action TEXT, user_name TEXT, comment TEXT, station TEXT)");

// A text of `length` (even) characters 'x' made by the database.
QString hugeText(Backend backend, int length)
{
    // hex() writes two '0' for each zero byte, so 5000 characters take zeroblob(2500); an odd
    // length would come out one short. Building the text in the database keeps the INSERT itself
    // small.
    return backend == Backend::SQLite
               ? QStringLiteral("replace(hex(zeroblob(%1)), '0', 'x')").arg(length / 2)
               : QStringLiteral("repeat('x', %1)").arg(length);
}

TEST_P(JournalHostileTest, BadRowFailsNamingTableRowAndColumn)
{
    const Backend backend = std::get<0>(GetParam());
    const HostileCase &c = std::get<1>(GetParam());
    QString row = backend == Backend::SQLite && !c.sqliteRow.isEmpty() ? c.sqliteRow : c.row;
    // HUGE and LONG in a row are placeholders for SQL expressions, not quoted texts. They become
    // 1000000 and 5000 characters, both beyond the limits of 200 for a name and 2000 for a
    // comment.
    row.replace(QStringLiteral("HUGE"), hugeText(backend, 1000000));
    row.replace(QStringLiteral("LONG"), hugeText(backend, 5000));
    QString error;
    // The good rows go in first and also sort first, with number 1 and the name 'Good', so the bad
    // one is row 2 in the expected messages.
    ASSERT_TRUE(runStatements(
        agent,
        {looseEvents, fittingStatus,
         QStringLiteral("INSERT INTO alarm_events VALUES (1, 1700000000000, 'Good', 'normal', "
                        "'unacknowledged', 1, '', '', '', 'north')"),
         QStringLiteral("INSERT INTO alarm_status VALUES ('Good', 'normal', 'normal', 'no', 0, "
                        "0, 0, 1700000000000, 1, -1, 1)"),
         QStringLiteral("INSERT INTO %1 VALUES (%2)")
             .arg(c.statusTable ? QStringLiteral("alarm_status") : QStringLiteral("alarm_events"),
                  row)},
        &error))
        << qPrintable(error);

    bool ok = true;
    QString message;
    if (c.statusTable) {
        QVector<MAlarmStatus> statuses;
        EXPECT_FALSE(journal->statuses(&statuses, &message));
        // The good row was read before the bad one, yet nothing of it is handed out: a failed read
        // gives no partial result.
        EXPECT_TRUE(statuses.isEmpty());
    } else {
        EXPECT_TRUE(journal->read(1, 10, &ok).isEmpty());
        EXPECT_FALSE(ok);
        message = journal->errorString();
    }
    EXPECT_NE(message.indexOf(c.message), -1) << qPrintable(message);
    // Matters most for a value that is itself quoted in the message, such as the time of a million
    // 'x': only its beginning may appear.
    EXPECT_LT(message.size(), 300) << qPrintable(message.left(400));
    // The good row alone still reads.
    if (!c.statusTable) {
        // Limited to one event, the read ends before the bad row. statuses() has no such limit, so
        // the status cases skip this.
        EXPECT_EQ(journal->read(1, 1, &ok).size(), 1);
        EXPECT_TRUE(ok) << qPrintable(journal->errorString());
    }
}

// Each row has one bad column, so the message can name only that one. The row is labelled by its
// seq or alarm; where the alarm itself is bad, as in LongAlarm, the label is left out and only the
// row's number remains.
const HostileCase hostileCases[] = {
    {"BadStateName", "2, 1700000000001, 'Tank', 'alarmed', 'normal', NULL, '', '', '', 'north'", "",
     false, "table 'alarm_events', row 2 (seq 2), column old_state: 'alarmed' is not a state",
     false},
    {"NullTime", "2, NULL, 'Tank', 'normal', 'unacknowledged', NULL, '', '', '', 'north'", "",
     false, "table 'alarm_events', row 2 (seq 2), column t: is NULL", false},
    {"NullStation", "2, 1700000000001, 'Tank', 'normal', 'unacknowledged', 1, '', '', '', NULL", "",
     false, "row 2 (seq 2), column station: is NULL", false},
    {"HugeComment", "2, 1700000000001, 'Tank', 'normal', 'unacknowledged', 1, '', '', HUGE, ''", "",
     false, "column comment: is longer than 2000 characters", false},
    {"HugeState", "2, 1700000000001, 'Tank', HUGE, 'unacknowledged', 1, '', '', '', ''", "", false,
     "column old_state: is longer than 200 characters", false},
    {"TextTime", "", "2, 'noon', 'Tank', 'normal', 'unacknowledged', 1, '', '', '', ''", false,
     "column t: 'noon' is not an integer", true},
    {"HugeTextTime", "", "2, HUGE, 'Tank', 'normal', 'unacknowledged', 1, '', '', '', ''", false,
     "column t: 'xxxxxxxx", true},
    {"RealSequence", "", "2.5, 1700000000001, 'Tank', 'normal', 'normal', 1, '', '', '', ''", false,
     "column seq: '2.5' is not an integer", true},
    {"TextValue", "", "2, 1700000000001, 'Tank', 'normal', 'normal', 'high', '', '', '', ''", false,
     "column value: 'high' is not a number", true},
    {"BytesAlarm", "", "2, 1700000000001, X'00ff', 'normal', 'normal', 1, '', '', '', ''", false,
     "column alarm: bytes is not a text", true},
    {"FlagTwo", "'Tank', 'normal', 'normal', 'no', 0, 2, 0, 1700000000000, 1, -1, 2", "", true,
     "table 'alarm_status', row 2 (alarm 'Tank'), column suppressed: 2 is neither 0 nor 1", false},
    {"UnknownShelving", "'Tank', 'shelved', 'normal', 'forever', 0, 0, 0, 1700000000000, 1, -1, 2",
     "", true, "column shelving: 'forever' is not a shelving", false},
    {"ShownStateAsProcessState",
     "'Tank', 'shelved', 'shelved', 'for', 5, 0, 0, 1700000000000, 1, -1, 2", "", true,
     "column process_state: 'shelved' is not a process state", false},
    {"NullChangedAt", "'Tank', 'normal', 'normal', 'no', 0, 0, 0, NULL, 1, -1, 2", "", true,
     "column changed_at: is NULL", false},
    {"TextFlag", "", "'Tank', 'normal', 'normal', 'no', 0, 'yes', 0, 1700000000000, 1, -1, 2", true,
     "column suppressed: 'yes' is not an integer", true},
    {"NegativeSequence", "'Tank', 'normal', 'normal', 'no', 0, 0, 0, 1700000000000, 1, -1, -4", "",
     true, "column seq: -4 is not a sequence number", false},
    {"LongAlarm", "LONG, 'normal', 'normal', 'no', 0, 0, 0, 1700000000000, 1, -1, 2", "", true,
     "table 'alarm_status', row 2, column alarm: is longer than 200 characters", false},
};

// Every case on SQLite, those PostgreSQL's column types let in on it too.
std::vector<std::tuple<Backend, HostileCase>> hostileRuns()
{
    // Of the 17 cases, 6 are for SQLite only, which makes 17 + 11 = 28 runs.
    std::vector<std::tuple<Backend, HostileCase>> runs;
    for (const HostileCase &c : hostileCases) {
        runs.emplace_back(Backend::SQLite, c);
        // PostgreSQL would reject such a row at the INSERT, so the test would fail in its setup
        // before the journal read anything.
        if (!c.sqliteOnly)
            runs.emplace_back(Backend::PostgreSQL, c);
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Backends, JournalHostileTest, testing::ValuesIn(hostileRuns()),
                         backendCaseName<HostileCase>);

// SQLite alone, since the test needs its text in a BIGINT column. The suite has a name of its own
// for this, although its fixture type is the same as JournalTest's.
INSTANTIATE_TEST_SUITE_P(Backends, SqliteJournalTest, testing::Values(Backend::SQLite),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// Runs each JournalTest once per backend. Expected rows are shared, so both databases have to give
// the same text for the same values.
INSTANTIATE_TEST_SUITE_P(Backends, JournalTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

} // namespace
