// Two stations on one PostgreSQL journal: an acknowledgement on one reaches the other by
// notification, and of two stations acknowledging one alarm at once, one stores it and the
// other is refused as already acknowledged.
#include "journalfixture.h"
#include "support/signallog.h"

#include <alarms/malarmdefinition.h>
#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmset.h>
#include <sql/msqldataagent.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QVariantHash>

#include <gtest/gtest.h>

#include <array>

namespace {

// Base time of the steps; the tests add offsets to it. It doesn't fit in 32 bits, hence qint64.
constexpr qint64 start = 1700000000000;
using State = MAlarmEvent::State;

// One alarm with its limit at 50, so the level 90 used below raises it and 10 clears it. The
// station program builds the same alarm for itself, so the two definitions have to be changed
// together.
MAlarmSet tankSet()
{
    MAlarmDefinition tank;
    tank.setName(QStringLiteral("Tank"));
    tank.setField(QStringLiteral("level"));
    tank.setLimit(50);
    MAlarmSet set;
    set.append(tank);
    return set;
}

// The events a journal reports from other stations.
using Arrivals = SignalLog<QVector<MAlarmEvent>>;

// Runs both stations inside the test process, each with its own connection, journal and engine, so
// that they share nothing but the database.
TEST(AlarmStations, AcknowledgementOnOneStationReachesTheOther)
{
    // Declared first and therefore destroyed last, after the engines, journals and connections
    // that use it.
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent northAgent;
    MSqlDataAgent southAgent;
    ASSERT_TRUE(northAgent.Connect(database.connection())) << qPrintable(northAgent.errorString());
    ASSERT_TRUE(southAgent.Connect(database.connection())) << qPrintable(southAgent.errorString());
    MAlarmJournal northJournal(northAgent);
    MAlarmJournal southJournal(southAgent);
    // The order matters: north creates the journal's table, and south only checks that it is
    // there.
    ASSERT_TRUE(northJournal.create()) << qPrintable(northJournal.errorString());
    ASSERT_TRUE(southJournal.check()) << qPrintable(southJournal.errorString());
    MAlarmEngine north(tankSet());
    MAlarmEngine south(tankSet());
    north.setStation(QStringLiteral("north"));
    south.setStation(QStringLiteral("south"));
    // The store has to be set before restore, which reads the saved statuses through it. The
    // engines keep a pointer to their journal, so the journals are declared before them.
    north.setStore(&northJournal);
    south.setStore(&southJournal);
    ASSERT_TRUE(north.restore(start));
    ASSERT_TRUE(south.restore(start));

    // Both see the level rise: one activation is stored, whichever station came first.
    const QVariantHash high{{QStringLiteral("level"), 90.0}};
    ASSERT_TRUE(north.update(high, start + 1000)) << qPrintable(north.errorString());
    // South's own activation meets the one north has stored. The call still succeeds, south takes
    // the stored status, and the count below stays at 1.
    ASSERT_TRUE(south.update(high, start + 1000)) << qPrintable(south.errorString());
    EXPECT_EQ(northJournal.count(), 1);
    EXPECT_EQ(south.status(QStringLiteral("Tank")).state(), State::Unacknowledged);

    // Has to listen before north acknowledges. South took the activation over as a status, not as
    // a reported event, so that one is still to arrive as well.
    Arrivals arrivals(southJournal, &MAlarmJournal::eventsArrived);
    ASSERT_TRUE(north.acknowledge(QStringLiteral("Tank"), start + 2000, QStringLiteral("anna"),
                                  QStringLiteral("on it")))
        << qPrintable(north.errorString());
    ASSERT_TRUE(arrivals.wait()) << "no notification reached the other station";
    // The activation the north station stored first, then its acknowledgement.
    ASSERT_EQ(arrivals.values.size(), 2);
    EXPECT_EQ(arrivals.values.at(0).sequence(), 1);
    EXPECT_EQ(arrivals.values.at(0).newState(), State::Unacknowledged);
    const MAlarmEvent arrived = arrivals.values.at(1);
    EXPECT_EQ(arrived.alarm(), QStringLiteral("Tank"));
    EXPECT_EQ(arrived.action(), QStringLiteral("ack"));
    EXPECT_EQ(arrived.user(), QStringLiteral("anna"));
    EXPECT_EQ(arrived.comment(), QStringLiteral("on it"));
    EXPECT_EQ(arrived.station(), QStringLiteral("north"));
    EXPECT_EQ(arrived.sequence(), 2);

    // The arrivals went to the log only; sync is the call that brings south's engine up to the
    // journal, and the state is read after it.
    ASSERT_TRUE(southJournal.sync(south)) << qPrintable(southJournal.errorString());
    EXPECT_EQ(south.status(QStringLiteral("Tank")).state(), State::Acknowledged);
    // Refused although the time is later: after the sync south knows that the alarm is
    // acknowledged.
    EXPECT_FALSE(south.acknowledge(QStringLiteral("Tank"), start + 3000));

    // The station's own events are not reported back to it.
    Arrivals own(northJournal, &MAlarmJournal::eventsArrived);
    // The alarm was already acknowledged, so falling to 10 takes it straight to normal without a
    // returned-unacknowledged state in between.
    ASSERT_TRUE(south.update(QVariantHash{{QStringLiteral("level"), 10.0}}, start + 4000));
    ASSERT_TRUE(own.wait());
    // One event and not three: the activation and the acknowledgement were north's own, and only
    // south's clearing is reported to it.
    ASSERT_EQ(own.values.size(), 1);
    EXPECT_EQ(own.values.at(0).station(), QStringLiteral("south"));
    EXPECT_EQ(own.values.at(0).newState(), State::Normal);
}

// The server stops between two steps and starts again: the step in between fails and keeps
// its events, the next one stores them, and nothing is announced unstored.
TEST(AlarmStations, StepsAfterAServerRestartStoreWhatWasKept)
{
    // Not the SQL tests' spare cluster: they may stop theirs at the same time.
    const SpareCluster cluster(1);
    ASSERT_TRUE(cluster.error().isEmpty()) << qPrintable(cluster.error());
    const PgCluster &spare = cluster.cluster();

    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(spare.connection(QStringLiteral("kelvora"))))
        << qPrintable(agent.errorString());
    MAlarmJournal journal(agent);
    ASSERT_TRUE(journal.create()) << qPrintable(journal.errorString());
    MAlarmEngine engine(tankSet());
    engine.setStore(&journal);
    // Connected before the first step, because the checks below count the announcements from the
    // beginning: one entry in steps for each.
    EventLog announced(engine);
    ASSERT_TRUE(engine.update(QVariantHash{{QStringLiteral("level"), 90.0}}, start));

    ASSERT_TRUE(spare.control(QStringLiteral("stop")));
    // The engine carries out the acknowledgement but can't store it, so the call returns false and
    // the event is kept.
    EXPECT_FALSE(engine.acknowledge(QStringLiteral("Tank"), start + 1000, QStringLiteral("anna")));
    // Still only the activation; the kept acknowledgement has not been announced.
    EXPECT_EQ(announced.steps.size(), 1);
    // The text of a failed connection may end up in logs or on a screen, so the password must not
    // occur in it; -1 means not found.
    EXPECT_EQ(journal.errorString().indexOf(spare.password()), -1);

    ASSERT_TRUE(spare.control(QStringLiteral("start"))) << "cannot restart the cluster";
    // This step has no event of its own. It succeeds only if the journal reaches the restarted
    // server again without a new Connect and stores the acknowledgement that was kept.
    ASSERT_TRUE(engine.advanceTo(start + 2000)) << qPrintable(engine.errorString());
    ASSERT_EQ(announced.steps.size(), 2);
    ASSERT_EQ(announced.steps.at(1).size(), 1);
    EXPECT_EQ(announced.steps.at(1).at(0).action(), QStringLiteral("ack"));
    // Number 2 follows the activation without a gap, and the count of 2 shows that the failed
    // attempt left nothing behind and the retry stored nothing twice.
    EXPECT_EQ(announced.steps.at(1).at(0).sequence(), 2);
    EXPECT_EQ(journal.count(), 2);
}

// A table name longer than PostgreSQL keeps (63 bytes) still has a channel, and reaches the
// other station.
TEST(AlarmStations, LongTableNameStillNotifies)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent northAgent;
    MSqlDataAgent southAgent;
    ASSERT_TRUE(northAgent.Connect(database.connection())) << qPrintable(northAgent.errorString());
    ASSERT_TRUE(southAgent.Connect(database.connection())) << qPrintable(southAgent.errorString());
    // 20 characters and 50 more make 70 bytes, 7 over the limit. Both journals get the full name,
    // so both must arrive at the same table and the same channel from it.
    const QString name = QStringLiteral("events_of_the_plant_") + QString(50, QLatin1Char('e'));
    MAlarmJournal north(northAgent, name);
    MAlarmJournal south(southAgent, name);
    ASSERT_TRUE(north.create()) << qPrintable(north.errorString());
    ASSERT_TRUE(south.check()) << qPrintable(south.errorString());
    // South has no engine here: a journal that has passed its check listens and reports by itself.
    Arrivals arrivals(south, &MAlarmJournal::eventsArrived);
    MAlarmEngine engine(tankSet());
    engine.setStore(&north);
    ASSERT_TRUE(engine.update(QVariantHash{{QStringLiteral("level"), 90.0}}, start))
        << qPrintable(engine.errorString());
    ASSERT_TRUE(arrivals.wait()) << "no notification reached the other station";
    EXPECT_EQ(arrivals.values.size(), 1);
}

// A station program on the journal, talking one line at a time.
class Station
{
public:
    // The environment has to be complete before start, since the child gets a copy of it then.
    // start doesn't wait for the program; its first line, "ready", is what shows that it is
    // running.
    Station(const QString &connection, const QString &password, const QString &name)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), password);
        process.setProcessEnvironment(environment);
        // KELVORA_ALARMSTATION must expand to a string literal, the program's path, or
        // QStringLiteral won't compile.
        process.start(QStringLiteral(KELVORA_ALARMSTATION), {connection, name});
    }

    // Cleans up when a failed assertion leaves the test early. The program gets the chance to end
    // by itself and is killed if it doesn't, and the last wait keeps the QProcess from being
    // destroyed while its program runs. After a successful finish() there is nothing left to do.
    ~Station()
    {
        if (process.state() != QProcess::NotRunning && finish() != 0)
            process.kill();
        process.waitForFinished(5000);
    }

    // Ends its input; its exit code, or -1 when it does not end within five seconds.
    int finish()
    {
        // The end of input makes the program's read loop stop, and it then returns 0.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    void send(const QString &command)
    {
        // The program reads whole lines, so without the line break it would go on waiting. No
        // event loop runs here, so the wait below is what pushes the bytes out.
        process.write(command.toUtf8() + '\n');
        process.waitForBytesWritten(5000);
    }

    // The next line it answers, or "no answer" after five seconds.
    QString answer()
    {
        // Output can arrive in pieces, so this asks for a complete line again after each wait, and
        // every wait has its own five seconds. On a timeout the program's error output is added,
        // which shows why it didn't start.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(5000))
                return QStringLiteral("no answer: ") +
                       QString::fromUtf8(process.readAllStandardError());
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    // Public so that the test can read the error output after the end.
    QProcess process;
};

// Two station programs acknowledge one alarm at the same moment, round after round: every
// round stores exactly one acknowledgement, and the other station is refused.
TEST(AlarmStations, TwoStationsAcknowledgingAtOnceGiveOneAcknowledgement)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorString());
    MAlarmJournal journal(agent);
    ASSERT_TRUE(journal.create()) << qPrintable(journal.errorString());

    // The password reaches the programs through their environment, not their command line.
    const PgCluster cluster = PgCluster::fromEnvironment();
    QString withoutPassword = database.connection();
    // Cuts out everything from the colon after the user name up to the @. If the connection had
    // another form nothing would be replaced, and the assertion below ends the test before the
    // password gets onto a command line.
    withoutPassword.replace(QRegularExpression(QStringLiteral("^postgresql://kelvora:[^@]*@")),
                            QStringLiteral("postgresql://kelvora@"));
    ASSERT_EQ(withoutPassword.indexOf(cluster.password()), -1);
    // Held by pointer because a Station contains a QProcess, which can be neither copied nor
    // moved.
    std::array<std::unique_ptr<Station>, 2> stations;
    stations[0] =
        std::make_unique<Station>(withoutPassword, cluster.password(), QStringLiteral("north"));
    stations[1] =
        std::make_unique<Station>(withoutPassword, cluster.password(), QStringLiteral("south"));
    // Both programs were started before either is waited for. No command goes out until both are
    // ready, so a slow start can't decide the first round.
    for (auto &station : stations)
        ASSERT_EQ(station->answer(), QStringLiteral("ready"));

    constexpr int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        const qint64 t = start + round * 10000;
        for (const char *command : {"raise", "ack", "clear"}) {
            // Both stations get the command before either answer is read, which lets them work at
            // the same time. Reading in between would run them one after the other and there would
            // be no race.
            for (auto &station : stations)
                station->send(QStringLiteral("%1 %2").arg(QLatin1String(command)).arg(t));
            QStringList answers;
            for (auto &station : stations)
                answers.append(station->answer());
            // Raising and clearing succeed on both stations: the one that comes second finds the
            // change stored and takes it over. Only the acknowledgement has a loser.
            if (QLatin1String(command) != QLatin1String("ack")) {
                EXPECT_EQ(answers, QStringList({QStringLiteral("ok"), QStringLiteral("ok")}))
                    << "round " << round << " " << command;
                continue;
            }
            // Either station may win, so the test counts the answers and doesn't name a winner.
            EXPECT_EQ(answers.count(QStringLiteral("ok")), 1)
                << "round " << round << ": " << qPrintable(answers.join(QStringLiteral(" / ")));
            // Picks the answer that isn't the "ok": with "ok" at 0 it takes 1, otherwise 0.
            const QString refused =
                answers.value(answers.indexOf(QStringLiteral("ok")) == 0 ? 1 : 0);
            EXPECT_TRUE(refused.startsWith(QStringLiteral("refused: ")) &&
                        refused.contains(QStringLiteral("already acknowledged")))
                << "round " << round << ": " << qPrintable(refused);
        }
    }

    for (auto &station : stations) {
        // The programs have to end before their error output is read, so that all of it is there.
        EXPECT_EQ(station->finish(), 0);
        EXPECT_EQ(station->process.readAllStandardError(), QByteArray());
    }

    bool ok = false;
    // 25 rounds of three events give 75, well below the 1000 asked for. The flag tells a failed
    // read from an empty journal.
    const QVector<MAlarmEvent> events = journal.read(1, 1000, &ok);
    ASSERT_TRUE(ok) << qPrintable(journal.errorString());
    ASSERT_EQ(events.size(), 3 * rounds);
    for (int round = 0; round < rounds; ++round) {
        // Both answers to a command are read before the next one is sent, so the events of a round
        // lie together and in order: round 2 has 6, 7 and 8.
        const MAlarmEvent &raise = events.at(3 * round);
        const MAlarmEvent &ack = events.at(3 * round + 1);
        const MAlarmEvent &clear = events.at(3 * round + 2);
        EXPECT_EQ(raise.newState(), State::Unacknowledged) << "round " << round;
        EXPECT_EQ(ack.action(), QStringLiteral("ack")) << "round " << round;
        EXPECT_EQ(ack.newState(), State::Acknowledged) << "round " << round;
        // The program acknowledges with its station name as the user, so the two must agree
        // whichever station won.
        EXPECT_EQ(ack.user(), ack.station()) << "round " << round;
        EXPECT_EQ(clear.newState(), State::Normal) << "round " << round;
    }
}

} // namespace
