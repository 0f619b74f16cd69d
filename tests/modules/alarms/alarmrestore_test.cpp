// Engines restarted on a journal: every alarm's state back, shelving with its remaining time;
// and a host killed in the middle of an alarm flood loses nothing it was told of.
#include "journalfixture.h"

#include <alarms/malarmdefinition.h>
#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmset.h>
#include <sql/msqldataagent.h>

#include <QProcess>
#include <QVariantHash>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// In milliseconds since the epoch. The flooding host's events begin at this same time, so the
// crash tests count from it as well.
constexpr qint64 start = 1700000000000;
using State = MAlarmEvent::State;

// The field is the name in lower case, so "Raised" watches "raised". With the limit at 50, the
// tests raise an alarm with 80 and bring it back with 10.
MAlarmDefinition highAlarm(const QString &name)
{
    MAlarmDefinition definition;
    definition.setName(name);
    definition.setField(name.toLower());
    definition.setKind(MAlarmDefinition::High);
    definition.setLimit(50);
    return definition;
}

// One alarm for each situation a restart has to bring back. Both engines of the test are built
// from it, so the stored statuses find the same alarms again.
MAlarmSet plant()
{
    MAlarmSet set;
    for (const char *name : {"Raised", "Acked", "Returned", "Shelf", "Once", "Out", "Quiet"})
        set.append(highAlarm(QLatin1String(name)));
    return set;
}

using RestoreTest = JournalFixture<Backend>;

TEST_P(RestoreTest, RestartedEngineHasEveryAlarmBackWithItsShelvingTime)
{
    {
        // The inner block destroys this engine before the second one starts, as a restart would;
        // what survives has to come from the journal.
        MAlarmEngine engine(plant());
        engine.setStore(journal.get());
        // Restoring from a journal with no events must succeed too: it is how a first start looks.
        ASSERT_TRUE(engine.restore(start)) << qPrintable(engine.errorString());
        QVariantHash high;
        // "quiet" is left out, so its alarm has no event and must come back normal.
        for (const char *field : {"raised", "acked", "returned", "shelf", "once", "out"})
            high.insert(QLatin1String(field), 80.0);
        ASSERT_TRUE(engine.update(high, start)) << qPrintable(engine.errorString());
        ASSERT_TRUE(engine.acknowledge(QStringLiteral("Acked"), start + 100));
        ASSERT_TRUE(engine.update(QVariantHash{{QStringLiteral("returned"), 10.0}}, start + 200));
        ASSERT_TRUE(engine.shelve(QStringLiteral("Shelf"), 60000, start + 300));
        ASSERT_TRUE(engine.shelveOnce(QStringLiteral("Once"), start + 300));
        ASSERT_TRUE(engine.setOutOfService(QStringLiteral("Out"), start + 400));
    }

    // A connection and a journal object of their own, so that nothing held in memory by the first
    // pair can help the restored engine.
    std::unique_ptr<MSqlDataAgent> otherAgent = secondAgent();
    MAlarmJournal restarted(*otherAgent);
    MAlarmEngine engine(plant());
    engine.setStore(&restarted);
    // The restart falls 10 s after the start, inside the shelving of "Shelf", which still has
    // 50300 ms to run.
    ASSERT_TRUE(engine.restore(start + 10000)) << qPrintable(engine.errorString());
    const struct
    {
        const char *alarm;
        State state;
    } expected[] = {{"Raised", State::Unacknowledged},
                    {"Acked", State::Acknowledged},
                    {"Returned", State::ReturnedUnacknowledged},
                    {"Shelf", State::Shelved},
                    {"Once", State::Shelved},
                    {"Out", State::OutOfService},
                    {"Quiet", State::Normal}};
    for (const auto &e : expected) {
        EXPECT_EQ(engine.status(QLatin1String(e.alarm)).state(), e.state) << e.alarm;
    }
    QVector<MAlarmStatus> stored;
    QString error;
    ASSERT_TRUE(restarted.statuses(&stored, &error)) << qPrintable(error);
    // Compares the whole status, not just the state, for each alarm the journal has stored.
    for (const MAlarmStatus &status : qAsConst(stored))
        EXPECT_EQ(engine.status(status.alarm()), status) << qPrintable(status.alarm());
    // Shelved at start + 300 for 60000 ms. The end is kept as a point in time: counting the
    // duration again from the restart would give start + 70000.
    EXPECT_EQ(engine.status(QStringLiteral("Shelf")).shelvedUntil(), start + 60300);
    EXPECT_EQ(engine.status(QStringLiteral("Shelf")).shelving(), MAlarmStatus::ShelvedFor);
    EXPECT_EQ(engine.status(QStringLiteral("Once")).shelving(), MAlarmStatus::ShelvedOnce);

    // The shelving runs on from where it was, and ends at its own time.
    EventLog announced(engine);
    // One millisecond before the end nothing may be announced; the next call, at the very end,
    // must announce it.
    ASSERT_TRUE(engine.advanceTo(start + 60299));
    EXPECT_EQ(announced.steps.size(), 0);
    ASSERT_TRUE(engine.advanceTo(start + 60300));
    ASSERT_EQ(announced.steps.size(), 1);
    const QVector<MAlarmEvent> events = announced.steps.takeFirst();
    // "Once" stays shelved here, since its shelving has no end time, so one event is expected and
    // not two.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).alarm(), QStringLiteral("Shelf"));
    EXPECT_EQ(events.at(0).oldState(), State::Shelved);
    // The value was still high when the alarm was shelved and nobody had acknowledged it, so it
    // comes back as unacknowledged and not as normal.
    EXPECT_EQ(events.at(0).newState(), State::Unacknowledged);
    // A positive number shows that the event was stored in the journal by the restored engine.
    EXPECT_GT(events.at(0).sequence(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, RestoreTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// One line of the flooding host: an event it was told of.
struct ToldEvent
{
    qint64 sequence = 0;
    qint64 time = 0;
    QString alarm;
    QString oldState;
    QString newState;
};

// Expects "SEQUENCE TIME ALARM OLDSTATE NEWSTATE" with single spaces, so names can't contain one.
// The word count is checked before any word is read. On a bad number the result is false, although
// the fields have already been written.
bool parseTold(const QByteArray &line, ToldEvent *told)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 5)
        return false;
    bool sequenceOk = false;
    bool timeOk = false;
    told->sequence = words.at(0).toLongLong(&sequenceOk);
    told->time = words.at(1).toLongLong(&timeOk);
    told->alarm = QString::fromUtf8(words.at(2));
    told->oldState = QString::fromUtf8(words.at(3));
    told->newState = QString::fromUtf8(words.at(4));
    return sequenceOk && timeOk;
}

// The flooding host left to finish, and given no count: exit codes and output as it says.
TEST(AlarmCrash, FloodingHostRunToItsEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess host;
    host.start(QStringLiteral(KELVORA_ALARMFLOOD),
               {folder.filePath(QStringLiteral("flood.db")), QStringLiteral("3")});
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    // The whole output is compared. Five lines set the scene, three alarms raised, one
    // acknowledged and one shelved; the flood then follows from start + 10, one event a
    // millisecond. The crash test below relies on these five lines and times.
    EXPECT_EQ(QString::fromUtf8(host.readAllStandardOutput()),
              QStringLiteral("1 1700000000000 Held normal unacknowledged\n"
                             "2 1700000000000 Acked normal unacknowledged\n"
                             "3 1700000000000 Shelf normal unacknowledged\n"
                             "4 1700000000001 Acked unacknowledged acknowledged\n"
                             "5 1700000000002 Shelf unacknowledged shelved\n"
                             "6 1700000000010 A0000 normal unacknowledged\n"
                             "7 1700000000011 A0001 normal unacknowledged\n"
                             "8 1700000000012 A0002 normal unacknowledged\n"
                             "done\n"));

    // Without a count the host must stop before it announces anything: the usage goes to standard
    // error and standard output stays empty.
    host.start(QStringLiteral(KELVORA_ALARMFLOOD), {folder.filePath(QStringLiteral("x.db"))});
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_EQ(host.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(host.readAllStandardError(),
              QByteArray("alarmflood: usage: alarmflood DATABASE COUNT (1 to 10000)\n"));
}

// The host floods 1,000 activations, one update each, and is killed with SIGKILL once it has
// announced 300 of them. Everything it announced is in the journal, in order; a new engine on
// the journal shows what was stored, the acknowledged alarm acknowledged, and the shelving
// ends at its own time.
TEST(AlarmCrash, HostKilledInAFloodLosesNothingItWasToldOf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.filePath(QStringLiteral("flood.db"));
    constexpr int flood = 1000;
    QProcess host;
    host.setProgram(QStringLiteral(KELVORA_ALARMFLOOD));
    host.setArguments({database, QString::number(flood)});
    host.start();
    ASSERT_TRUE(host.waitForStarted(5000));

    QByteArray output;
    int floodLines = 0;
    // Output arrives in chunks of any size, so it is gathered and its line ends counted again each
    // time. A wait that fails, by timeout or by the host's end, leaves the loop and the assertion
    // below reports it.
    while (floodLines < 300 && host.state() == QProcess::Running) {
        if (!host.waitForReadyRead(5000))
            break;
        output += host.readAllStandardOutput();
        // The first five lines are the setup and not the flood: 305 line ends make 300
        // activations. The number is negative until the setup is through.
        floodLines = int(output.count("\n")) - 5;
    }
    ASSERT_GE(floodLines, 300) << "the host stopped early: "
                               << host.readAllStandardError().constData();
    ::kill(pid_t(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForFinished(5000));
    // SIGKILL can't be caught, so the host gets no chance to flush or close its database.
    EXPECT_EQ(host.exitStatus(), QProcess::CrashExit);
    // What the host wrote before it died may still be in the pipe. Those lines were told as well,
    // so they must be held against the journal.
    output += host.readAllStandardOutput();
    ASSERT_FALSE(output.contains("done")) << "the host finished before it was killed";

    // Only whole lines were told; a line cut short by the kill is passed over.
    QList<QByteArray> lines = output.split('\n');
    // The piece after the last line end is either empty or a line cut short; both are dropped.
    lines.removeLast();
    QVector<ToldEvent> told;
    for (const QByteArray &line : qAsConst(lines)) {
        ToldEvent event;
        ASSERT_TRUE(parseTold(line, &event)) << line.constData();
        told.append(event);
    }

    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(database)) << qPrintable(agent.errorString());
    MAlarmJournal journal(agent);
    bool ok = false;
    const QVector<MAlarmEvent> stored = journal.read(1, MAlarmJournal::maxReadRows, &ok);
    ASSERT_TRUE(ok) << qPrintable(journal.errorString());
    // The journal may hold more than was told, as the kill can fall between storing an event and
    // announcing it. It may not hold less, and this also keeps the index in the loop below within
    // range.
    ASSERT_GE(stored.size(), told.size());
    // A flood that ran to its end would store 1000 + 5 events.
    EXPECT_LT(stored.size(), flood + 5) << "the host was not killed in the middle of its flood";
    for (int i = 0; i < told.size(); ++i) {
        const MAlarmEvent &s = stored.at(i);
        EXPECT_EQ(s.sequence(), told.at(i).sequence) << "line " << i + 1;
        // Numbers start at 1 and have no gaps, so the event at index 0 has number 1.
        EXPECT_EQ(s.sequence(), i + 1);
        EXPECT_EQ(s.time(), told.at(i).time) << "line " << i + 1;
        EXPECT_EQ(s.alarm(), told.at(i).alarm) << "line " << i + 1;
        EXPECT_EQ(MAlarmEvent::stateName(s.oldState()), told.at(i).oldState) << "line " << i + 1;
        EXPECT_EQ(MAlarmEvent::stateName(s.newState()), told.at(i).newState) << "line " << i + 1;
        EXPECT_EQ(s.station(), QStringLiteral("flood"));
    }

    // The same alarms as the host had, from the journal's events.
    MAlarmSet set;
    for (const char *name : {"Held", "Acked", "Shelf"})
        set.append(highAlarm(QLatin1String(name)));
    // Four digits padded with zeros, A0000 to A0999, to match the names the host uses.
    for (int i = 0; i < flood; ++i)
        set.append(highAlarm(QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'))));
    MAlarmEngine engine(set);
    engine.setStore(&journal);
    // The last flood event is at most at start + 1009, so the restart comes long before the
    // shelving ends at start + 600002.
    const qint64 restart = stored.constLast().time() + 1000;
    ASSERT_TRUE(engine.restore(restart)) << qPrintable(engine.errorString());

    QVector<MAlarmStatus> statuses;
    QString error;
    ASSERT_TRUE(journal.statuses(&statuses, &error)) << qPrintable(error);
    for (const MAlarmStatus &status : qAsConst(statuses))
        EXPECT_EQ(engine.status(status.alarm()), status) << qPrintable(status.alarm());
    // Every told alarm of the flood must be back. "Acked" begins with an A too, but has been
    // acknowledged, so it is kept out here and checked on its own below.
    for (const ToldEvent &event : qAsConst(told)) {
        if (event.alarm.startsWith(QLatin1Char('A')) && event.alarm != QLatin1String("Acked")) {
            EXPECT_EQ(engine.status(event.alarm).state(), State::Unacknowledged)
                << qPrintable(event.alarm);
        }
    }
    EXPECT_EQ(engine.status(QStringLiteral("Held")).state(), State::Unacknowledged);
    EXPECT_EQ(engine.status(QStringLiteral("Acked")).state(), State::Acknowledged);
    const MAlarmStatus shelf = engine.status(QStringLiteral("Shelf"));
    EXPECT_EQ(shelf.state(), State::Shelved);
    // Shelved at start + 2, as the host's fifth line says, for 600000 ms.
    EXPECT_EQ(shelf.shelvedUntil(), start + 2 + 600000);
    // No other alarm here waits for a time, so the end of the shelving is the next thing due.
    EXPECT_EQ(engine.nextDueTime(), start + 2 + 600000);

    EventLog announced(engine);
    ASSERT_TRUE(engine.advanceTo(start + 600001));
    EXPECT_EQ(announced.steps.size(), 0);
    ASSERT_TRUE(engine.advanceTo(start + 600002));
    ASSERT_EQ(announced.steps.size(), 1);
    const QVector<MAlarmEvent> ended = announced.steps.takeFirst();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.at(0).alarm(), QStringLiteral("Shelf"));
    EXPECT_EQ(ended.at(0).newState(), State::Unacknowledged);
    // Numbering goes on from the last stored event, told or not, so a restart after a kill neither
    // reuses a number nor leaves a gap. The count equals the last number because numbering starts
    // at 1.
    EXPECT_EQ(ended.at(0).sequence(), stored.size() + 1);
}

} // namespace
