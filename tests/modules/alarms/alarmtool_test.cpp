// kelvora-tool alarms --sql: the replay of the tank's sample series writes the journal it
// prints, on SQLite and on PostgreSQL, and its failures never show the password.
#include "journalfixture.h"

#include <alarms/malarmjournal.h>
#include <sql/msqldataagent.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// What one run of the tool left behind. The exit code stays -1 and both texts stay empty when the
// tool did not start, ran too long or crashed, so a test that expects 0 or 1 fails then.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QString &connection, const QString &password = QString())
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no password given, the tool gets the test's own environment as it is, including a
    // PGPASSWORD that may be set there.
    if (!password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KELVORA_TOOL),
               {QStringLiteral("alarms"), QStringLiteral(KELVORA_SAMPLES "/tank-alarms.xml"),
                QStringLiteral("--csv"), QStringLiteral(KELVORA_SAMPLES "/tank-alarms.csv"),
                QStringLiteral("--sql"), connection});
    ToolRun run;
    // False when the tool could not start or is still running after 5 seconds; in the second case
    // the QProcess destructor kills it on return.
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

QString expectedLines()
{
    // A file that cannot be opened gives an empty text, which the caller must check for before
    // comparing.
    QFile file(QStringLiteral(KELVORA_ALARMS_DATA "/tank-alarms.expected"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The connection text of `database` without its password, which then comes from PGPASSWORD.
QString withoutPassword(const TestDatabase &database)
{
    QString text = database.connection();
    text.replace(QRegularExpression(QStringLiteral("^postgresql://kelvora:[^@]*@")),
                 QStringLiteral("postgresql://kelvora@"));
    return text;
}

using AlarmToolTest = JournalFixture<Backend>;

// Run twice on one journal: the same lines each time, the events of the second run after
// those of the first, and the journal holds every line printed.
TEST_P(AlarmToolTest, ReplayWritesTheJournalItPrints)
{
    const bool postgres = GetParam() == Backend::PostgreSQL;
    // On PostgreSQL the password travels through the environment alone; SQLite uses the fixture's
    // connection and needs none.
    const QString text = postgres ? withoutPassword(database) : connection;
    const QString password = postgres ? PgCluster::fromEnvironment().password() : QString();
    const QString expected = expectedLines();
    ASSERT_FALSE(expected.isEmpty());
    for (int run = 0; run < 2; ++run) {
        const ToolRun tool = runTool(text, password);
        EXPECT_EQ(tool.exitCode, 0) << qPrintable(tool.err);
        EXPECT_EQ(tool.out, expected);
        EXPECT_EQ(tool.err, QString());
    }

    bool ok = false;
    const QVector<MAlarmEvent> events = journal->read(1, 1000, &ok);
    ASSERT_TRUE(ok) << qPrintable(journal->errorString());
    // Two equal replays must leave an even number of events. With 24 of them half is 12: index 0
    // has sequence 1, and its twin at index 12 has sequence 13 and the same alarm.
    ASSERT_EQ(events.size() % 2, 0);
    const int half = int(events.size()) / 2;
    QStringList printed;
    for (int i = 0; i < half; ++i) {
        const MAlarmEvent &e = events.at(i);
        EXPECT_EQ(e.sequence(), i + 1);
        EXPECT_EQ(events.at(half + i).sequence(), half + i + 1);
        EXPECT_EQ(events.at(half + i).alarm(), e.alarm());
        // An event that keeps the state, with old and new alike, is left out of the lines compared
        // below.
        if (e.oldState() != e.newState()) {
            printed.append(QStringLiteral("%1 %2 %3\n")
                               .arg(e.time())
                               .arg(e.alarm(), MAlarmEvent::stateName(e.newState())));
        }
    }
    // Every line printed but the refusals, which are no events.
    QStringList changes = expected.split(QLatin1Char('\n'));
    // The expected text ends in a newline, so split leaves an empty last entry; without that
    // newline a real line would be dropped here.
    changes.removeLast();
    // Keeps lines of exactly a time, an alarm name and a state, such as "1799049615000 LevelHigh
    // unacknowledged". The hyphen in the last group lets "returned-unacknowledged" through.
    changes = changes.filter(QRegularExpression(QStringLiteral("^\\d+ \\w+ [a-z-]+$")));
    EXPECT_EQ(printed.join(QString()), changes.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The first five rows are compared column by column: a process change carries its value and no
    // user, an acknowledgement has NULL for the value and names the user.
    EXPECT_EQ(
        journalRows(agent, QStringLiteral("SELECT seq, t, alarm, old_state, new_state, "
                                          "value, action, user_name, comment, station "
                                          "FROM alarm_events WHERE seq <= 5 ORDER BY seq")),
        (QStringList{"1|1799049615000|LevelHigh|normal|unacknowledged|93||||",
                     "2|1799049620000|LevelHighHigh|normal|unacknowledged|96||||",
                     "3|1799049625000|LevelHighHigh|unacknowledged|acknowledged|NULL|ack|"
                     "anna|feed pump stopped|",
                     "4|1799049630000|LevelHighHigh|acknowledged|normal|92||||",
                     "5|1799049635000|LevelHigh|unacknowledged|acknowledged|NULL|ack|anna||"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, AlarmToolTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// A journal table that does not fit, reached with the password in the connection text, and
// a wrong password: exit code 1, a message that says why, and no password in it.
TEST(AlarmTool, FailuresNeverShowThePassword)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    const QString password = PgCluster::fromEnvironment().password();
    // An empty password would be found at index 0 of any text, so the checks for -1 below would
    // fail without telling anything.
    ASSERT_FALSE(password.isEmpty());
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorString());
    QString error;
    ASSERT_TRUE(
        runStatements(agent, {QStringLiteral("CREATE TABLE alarm_events (seq TEXT)")}, &error))
        << qPrintable(error);

    // No password argument here: it is in the connection text, where an error message could repeat
    // it.
    ToolRun tool = runTool(database.connection());
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.out, QString());
    EXPECT_NE(tool.err.indexOf(QStringLiteral("alarm journal table 'alarm_events'")), -1)
        << qPrintable(tool.err);
    EXPECT_EQ(tool.err.indexOf(password), -1);

    // The unfitting table is still there, but authentication fails before the tool can look at it.
    QString wrong = database.connection();
    wrong.replace(password, QStringLiteral("not-the-password"));
    tool = runTool(wrong);
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.indexOf(QStringLiteral("password authentication failed")), -1)
        << qPrintable(tool.err);
    // Neither the password that was tried nor the real one may appear.
    EXPECT_EQ(tool.err.indexOf(QStringLiteral("not-the-password")), -1);
    EXPECT_EQ(tool.err.indexOf(password), -1);
}

TEST(AlarmTool, FileThatIsNoDatabaseFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("notes.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite takes an empty file for a new database, so the file needs content that is no SQLite
    // header.
    file.write(QByteArray(4096, 'n'));
    // Closing writes out the buffered bytes before the tool opens the file.
    file.close();
    const ToolRun tool = runTool(path);
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.out, QString());
    EXPECT_NE(tool.err.indexOf(QStringLiteral("not a database")), -1) << qPrintable(tool.err);
}

} // namespace
