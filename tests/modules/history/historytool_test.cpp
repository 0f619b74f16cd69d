// kelvora-tool history import, export and stats as a user runs them, on an SQLite file and on
// a database of its own on the PostgreSQL cluster (the password through PGPASSWORD): exit
// codes and every byte of the output against CSV and lines written by hand.
#include "support/sqlbackends.h"

#include <history/mhistory.h>
#include <history/mhistorystatus.h>
#include <sql/mhistorybatch.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts by what they hold in the messages of failed checks.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << qPrintable(text) << '"';
}

namespace {

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The connection text of `database` without its password, which then comes from PGPASSWORD.
QString withoutPassword(const TestDatabase &database)
{
    QString text = database.connection();
    text.replace(QRegularExpression(QStringLiteral("^postgresql://kelvora:[^@]*@")),
                 QStringLiteral("postgresql://kelvora@"));
    return text;
}

const QString prefix = QStringLiteral("kelvora-tool history: ");

class HistoryToolTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (GetParam() == Backend::PostgreSQL) {
            database = std::make_unique<TestDatabase>(Backend::PostgreSQL);
            ASSERT_TRUE(database->error().isEmpty()) << qPrintable(database->error());
            connection = withoutPassword(*database);
            password = PgCluster::fromEnvironment().password();
            ASSERT_FALSE(password.isEmpty());
        } else {
            connection = dir.filePath(QStringLiteral("history.db"));
        }
    }

    // Runs kelvora-tool history with `args`; no run shows the password.
    ToolRun run(const QStringList &args) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), password);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(KELVORA_TOOL), QStringList(QStringLiteral("history")) + args);
        ToolRun result;
        if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit) {
            tool.kill();
            tool.waitForFinished(1000);
            ADD_FAILURE() << "kelvora-tool history " << qPrintable(args.join(QLatin1Char(' ')))
                          << " did not end normally within 5 s";
            return result;
        }
        result.exitCode = tool.exitCode();
        result.out = QString::fromUtf8(tool.readAllStandardOutput());
        result.err = QString::fromUtf8(tool.readAllStandardError());
        if (!password.isEmpty()) {
            EXPECT_FALSE(result.out.contains(password));
            EXPECT_FALSE(result.err.contains(password));
        }
        return result;
    }

    ToolRun import(const QString &file, const QStringList &options = {}) const
    {
        return run(QStringList{QStringLiteral("import"), connection, QStringLiteral("tank"), file} +
                   options);
    }

    ToolRun exportRange(qint64 from, qint64 to, const QStringList &options = {}) const
    {
        return run(QStringList{QStringLiteral("export"), connection, QStringLiteral("tank"),
                               QStringLiteral("--from"), QString::number(from),
                               QStringLiteral("--to"), QString::number(to)} +
                   options);
    }

    // A file of the test's folder holding `bytes`.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> database;
    QString connection;
    QString password;
};

void expectRun(const ToolRun &run, int exitCode, const QString &out, const QString &err)
{
    EXPECT_EQ(run.exitCode, exitCode) << qPrintable(run.err);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);
}

// Every sample stored as it was read, and written back byte for byte: negative, fractional,
// large and tiny values, times before 1970 and far after it.
TEST_P(HistoryToolTest, ImportThenExportGivesTheFileBack)
{
    const QByteArray csv = "time,value\n"
                           "-86400000,-3\n"
                           "0,0\n"
                           "1500,12.5\n"
                           "1799049600000,0.1\n"
                           "1799049600001,1e+20\n"
                           "1799049660000,-2.5e-07\n"
                           "4102444800000,99\n";
    expectRun(import(file(QStringLiteral("tank.csv"), csv)), 0,
              QStringLiteral("read 7 samples, stored 7 points\n"), QString());
    expectRun(exportRange(-86400000, 4102444800000), 0, QString::fromLatin1(csv), QString());
    // Both ends are included; what lies outside is left out.
    expectRun(exportRange(1500, 1799049600001), 0,
              QStringLiteral("time,value\n1500,12.5\n1799049600000,0.1\n1799049600001,1e+20\n"),
              QString());
    expectRun(exportRange(1, 1499), 0, QStringLiteral("time,value\n"), QString());
    // Cells may carry blanks around them and a header of another case is no header.
    const QByteArray spaced = "time , value\r\n 4102444801000 , 7 \r\n";
    expectRun(import(file(QStringLiteral("spaced.csv"), spaced)), 0,
              QStringLiteral("read 1 samples, stored 1 points\n"), QString());
    expectRun(exportRange(4102444800000, 4102444801000), 0,
              QStringLiteral("time,value\n4102444800000,99\n4102444801000,7\n"), QString());
    expectRun(run({QStringLiteral("stats"), connection}), 0,
              QStringLiteral("tag \"tank\": samples 8, points 8, ratio 1.00\n"), QString());
}

// A file of more points than one write takes goes in several writes: every sample once,
// in order, the counters the sums of the writes'.
TEST_P(HistoryToolTest, ImportWritesLongFilesInSeveralBatches)
{
    QByteArray csv = "time,value\n";
    for (int i = 0; i < 6000; ++i)
        csv += QByteArray::number(i * 250) + ',' + QByteArray::number(i % 97 - 48) + '\n';
    expectRun(import(file(QStringLiteral("long.csv"), csv)), 0,
              QStringLiteral("read 6000 samples, stored 6000 points\n"), QString());
    expectRun(exportRange(0, 1499750), 0, QString::fromLatin1(csv), QString());
    expectRun(run({QStringLiteral("stats"), connection}), 0,
              QStringLiteral("tag \"tank\": samples 6000, points 6000, ratio 1.00\n"), QString());
}

// Per column its lowest and highest point at their own times, the earliest of ties, one
// point for a column of one sample or whose extremes are one point, nothing for an empty
// column; reckoned by hand for columns of a quarter second (read from the points) and of an
// hour (read through the per-minute level).
TEST_P(HistoryToolTest, ExportByColumnsGivesEachColumnsExtremes)
{
    const QByteArray csv = "time,value\n"
                           "-5,100\n"
                           "10,5\n"
                           "20,1\n"
                           "30,9\n"
                           "40,1\n"
                           "240,9\n"
                           "600,3\n"
                           "750,2\n"
                           "999,2\n"
                           "1000,-100\n"
                           "61000,7\n"
                           "3599999,1\n"
                           "3600000,7\n"
                           "3700000,7\n"
                           "7199999,0\n";
    expectRun(import(file(QStringLiteral("tank.csv"), csv)), 0,
              QStringLiteral("read 15 samples, stored 15 points\n"), QString());
    const QStringList four{QStringLiteral("--columns"), QStringLiteral("4")};
    expectRun(exportRange(0, 999, four), 0,
              QStringLiteral("time,value\n20,1\n30,9\n600,3\n750,2\n"), QString());
    const QStringList two{QStringLiteral("--columns"), QStringLiteral("2")};
    expectRun(exportRange(0, 7199999, two), 0,
              QStringLiteral("time,value\n30,9\n1000,-100\n3600000,7\n7199999,0\n"), QString());
    expectRun(exportRange(1001, 7199999, two), 0,
              QStringLiteral("time,value\n61000,7\n3599999,1\n3700000,7\n7199999,0\n"), QString());
    const QStringList one{QStringLiteral("--columns"), QStringLiteral("1")};
    expectRun(exportRange(2000, 3000, one), 0, QStringLiteral("time,value\n"), QString());
}

// A ramp is two points to the swinging door: the first sample and the last; stats counts
// every sample received and gives the ratio. The maximum interval stores a point at least
// that often.
TEST_P(HistoryToolTest, ImportCompressesAndStatsCounts)
{
    QByteArray ramp = "time,value\n";
    for (int i = 0; i <= 10; ++i)
        ramp += QByteArray::number(i * 1000) + ',' + QByteArray::number(i) + '\n';
    const QString path = file(QStringLiteral("ramp.csv"), ramp);
    expectRun(import(path, {QStringLiteral("--deviation"), QStringLiteral("0.5")}), 0,
              QStringLiteral("read 11 samples, stored 2 points\n"), QString());
    expectRun(exportRange(0, 10000), 0, QStringLiteral("time,value\n0,0\n10000,10\n"), QString());
    expectRun(run({QStringLiteral("stats"), connection, QStringLiteral("tank")}), 0,
              QStringLiteral("tag \"tank\": samples 11, points 2, ratio 5.50\n"), QString());

    const ToolRun other = run({QStringLiteral("import"), connection, QStringLiteral("pump"), path,
                               QStringLiteral("--deviation"), QStringLiteral("0.5"),
                               QStringLiteral("--max-interval"), QStringLiteral("4000")});
    expectRun(other, 0, QStringLiteral("read 11 samples, stored 4 points\n"), QString());
    expectRun(
        run({QStringLiteral("export"), connection, QStringLiteral("pump"), QStringLiteral("--from"),
             QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("1970-01-01T00:00:10Z")}),
        0, QStringLiteral("time,value\n0,0\n4000,4\n8000,8\n10000,10\n"), QString());
    expectRun(run({QStringLiteral("stats"), connection}), 0,
              QStringLiteral("tag \"pump\": samples 11, points 4, ratio 2.75\n"
                             "tag \"tank\": samples 11, points 2, ratio 5.50\n"),
              QString());
    // A zigzag is a point at every sample; the minimum interval takes every other one only,
    // all of one value: the first and the last are stored.
    QByteArray zigzag = "time,value\n";
    for (int i = 0; i <= 10; ++i)
        zigzag += QByteArray::number(i * 1000) + ',' + QByteArray::number(i % 2 * 10) + '\n';
    const QString zigzagPath = file(QStringLiteral("zigzag.csv"), zigzag);
    const QString d = QStringLiteral("--deviation");
    expectRun(run({QStringLiteral("import"), connection, QStringLiteral("valve"), zigzagPath, d,
                   QStringLiteral("0.5")}),
              0, QStringLiteral("read 11 samples, stored 11 points\n"), QString());
    expectRun(
        run({QStringLiteral("import"), connection, QStringLiteral("damper"), zigzagPath, d,
             QStringLiteral("0.5"), QStringLiteral("--min-interval"), QStringLiteral("1500")}),
        0, QStringLiteral("read 11 samples, stored 2 points\n"), QString());
    expectRun(run({QStringLiteral("export"), connection, QStringLiteral("damper"),
                   QStringLiteral("--from"), QStringLiteral("0"), QStringLiteral("--to"),
                   QStringLiteral("10000")}),
              0, QStringLiteral("time,value\n0,0\n10000,0\n"), QString());
    // A long name with a character a terminal acts on: whole, the character escaped.
    const QString odd = QString(80, QLatin1Char('p')) + QChar(0x1b);
    expectRun(run({QStringLiteral("import"), connection, odd, path}), 0,
              QStringLiteral("read 11 samples, stored 11 points\n"), QString());
    expectRun(run({QStringLiteral("stats"), connection, odd}), 0,
              QStringLiteral("tag \"%1\\u001b\": samples 11, points 11, ratio 1.00\n")
                  .arg(QString(80, QLatin1Char('p'))),
              QString());
}

struct FileCase
{
    const char *name;
    QByteArray bytes;
    QString error; // after "FILE:"
};

// A file that is refused names its line and column, and nothing of it is stored: the tag
// stays unknown.
TEST_P(HistoryToolTest, RefusedFilesNameTheLineAndStoreNothing)
{
    const QByteArray longCell = "time,value\n0,1." + QByteArray(70, '5') + "\n";
    const QByteArray longLine = "time,value\n0,1\n1," + QByteArray(1100, '5') + "\n";
    const FileCase cases[] = {
        {"header", "time;value\n1;2\n",
         QStringLiteral("1: the header is \"time;value\", not time,value")},
        {"columns", "value,time\n1,2\n",
         QStringLiteral("1: the header is \"value,time\", not time,value")},
        {"back", "time,value\n5,1\n6,1\n4,2\n",
         QStringLiteral("4: time 4 is not later than the previous row's 6")},
        {"same", "time,value\n5,1\n5,2\n",
         QStringLiteral("3: time 5 is not later than the previous row's 5")},
        {"text", "time,value\n5,1\n6,high\n",
         QStringLiteral("3: column 2 (value): \"high\" is not a decimal number")},
        {"nan", "time,value\n5,nan\n",
         QStringLiteral("2: column 2 (value): \"nan\" is not a decimal number")},
        {"huge", "time,value\n5,1e999\n",
         QStringLiteral("2: column 2 (value): \"1e999\" is beyond the range of a double")},
        {"fraction", "time,value\n5.5,1\n",
         QStringLiteral("2: column 1 (time): \"5.5\" is not a whole number of ms since 1970")},
        {"iso", "time,value\n2027-01-01T00:00:00Z,1\n",
         QStringLiteral("2: column 1 (time): \"2027-01-01T00:00:00Z\" is not a whole number of ms "
                        "since 1970")},
        {"beyond", "time,value\n9223372036854775808,1\n",
         QStringLiteral(
             "2: column 1 (time): \"9223372036854775808\" is not a whole number of ms since 1970")},
        {"cells", "time,value\n5,1,2\n", QStringLiteral("2: 3 cells where the header has 2")},
        {"cell", longCell, QStringLiteral("2: column 2 (value) is longer than 64 characters")},
        {"line", longLine,
         QStringLiteral("3: the record is longer than 1024 characters (is a quote left open?)")},
        {"quote", "time,value\n5,\"1\n", QStringLiteral("2: unterminated quoted cell")},
        {"empty", "", QStringLiteral("0: no header row")},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QLatin1String(c.name) + QStringLiteral(".csv"), c.bytes);
        expectRun(import(path), 1, QString(), prefix + path + QLatin1Char(':') + c.error + '\n');
    }
    const QString absent = dir.filePath(QStringLiteral("missing.csv"));
    expectRun(import(absent), 1, QString(),
              prefix + absent + QStringLiteral(":0: No such file or directory\n"));
    // The file is checked before the database is opened: an SQLite file is not even made.
    if (GetParam() == Backend::SQLite) {
        EXPECT_FALSE(QFile::exists(connection));
        return;
    }
    const ToolRun stats = run({QStringLiteral("stats"), connection, QStringLiteral("tank")});
    EXPECT_EQ(stats.exitCode, 1);
    EXPECT_EQ(stats.out, QString());
    EXPECT_TRUE(stats.err.contains(QStringLiteral("tank"))) << qPrintable(stats.err);
}

// A second file goes on where the tag's history ends; one that reaches back is refused as a
// whole, naming both times.
TEST_P(HistoryToolTest, ImportGoesOnAfterWhatIsStored)
{
    expectRun(import(file(QStringLiteral("a.csv"), "time,value\n0,1\n1000,2\n")), 0,
              QStringLiteral("read 2 samples, stored 2 points\n"), QString());
    expectRun(import(file(QStringLiteral("b.csv"), "time,value\n1000,3\n2000,4\n")), 1, QString(),
              prefix + QStringLiteral("the first sample's time 1000 is not later than the "
                                      "newest sample tag \"tank\" holds, at 1000\n"));
    expectRun(import(file(QStringLiteral("c.csv"), "time,value\n1001,3\n")), 0,
              QStringLiteral("read 1 samples, stored 1 points\n"), QString());
    expectRun(exportRange(0, 2000), 0, QStringLiteral("time,value\n0,1\n1000,2\n1001,3\n"),
              QString());
}

// The tail a host left (its newest sample that is not a point) becomes a point when a file
// goes on after it, counted once; a file reaching back to it is refused.
TEST_P(HistoryToolTest, ImportMakesTheTailAPoint)
{
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(database ? database->connection() : connection))
        << qPrintable(agent.errorString());
    MSqlHistory history(agent);
    MHistoryBatch batch;
    const QString tag = QStringLiteral("tank");
    batch.addPoints(tag, {{0, 1.0, MHistorySample::Good}});
    batch.setTail(tag, {1500, 7.0, MHistorySample::Stale});
    batch.addSamples(tag, 3);
    ASSERT_TRUE(history.create() && history.write(batch)) << qPrintable(agent.errorString());
    agent.DisConnect(QString());

    expectRun(import(file(QStringLiteral("early.csv"), "time,value\n1500,2\n")), 1, QString(),
              prefix + QStringLiteral("the first sample's time 1500 is not later than the "
                                      "newest sample tag \"tank\" holds, at 1500\n"));
    expectRun(import(file(QStringLiteral("late.csv"), "time,value\n2000,3\n2500,4\n")), 0,
              QStringLiteral("read 2 samples, stored 2 points\n"), QString());
    expectRun(exportRange(0, 3000), 0, QStringLiteral("time,value\n0,1\n1500,7\n2000,3\n2500,4\n"),
              QString());
    expectRun(run({QStringLiteral("stats"), connection}), 0,
              QStringLiteral("tag \"tank\": samples 5, points 4, ratio 1.25\n"), QString());
}

// A wrong password is an error that does not show it (PostgreSQL only: SQLite has none).
TEST_P(HistoryToolTest, AWrongPasswordIsNotShown)
{
    if (GetParam() == Backend::SQLite)
        return;
    const QString wrong = QStringLiteral("not-the-password-4711");
    password = wrong;
    const ToolRun r = run({QStringLiteral("stats"), connection});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.startsWith(prefix)) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("password authentication failed")))
        << qPrintable(r.err);
}

struct UsageCase
{
    const char *name;
    QStringList args;
    QString error; // the first line on standard error, after the program's name
};

// Command lines that do not hold together: exit code 2, the problem and then the usage on
// standard error, nothing on standard output; export of an unknown tag: exit code 1.
TEST_P(HistoryToolTest, WrongCommandLinesAreRefused)
{
    const QString csv = file(QStringLiteral("tank.csv"), "time,value\n0,1\n");
    expectRun(import(csv), 0, QStringLiteral("read 1 samples, stored 1 points\n"), QString());
    const QString c = connection;
    const QString t = QStringLiteral("tank");
    const QString e = QStringLiteral("export");
    const QString from = QStringLiteral("--from");
    const QString to = QStringLiteral("--to");
    const QString columns = QStringLiteral("--columns");
    const UsageCase cases[] = {
        {"columns.zero",
         {e, c, t, from, "0", to, "10", columns, "0"},
         QStringLiteral("bad --columns \"0\": give a number of columns from 1 to 65536")},
        {"columns.many",
         {e, c, t, from, "0", to, "10", columns, "65537"},
         QStringLiteral("bad --columns \"65537\": give a number of columns from 1 to 65536")},
        {"to.before.from",
         {e, c, t, from, "10", to, "9"},
         QStringLiteral("--to 9 is before --from 10")},
        {"no.to", {e, c, t, from, "0"}, QStringLiteral("export needs --from and --to")},
        {"bad.time",
         {e, c, t, from, "noon", to, "9"},
         QStringLiteral("bad --from \"noon\": give ms since 1970 UTC or an ISO date and time")},
        {"no.tag", {e, c, from, "0", to, "9"}, QStringLiteral("export needs CONNECTION and TAG")},
        {"deviation",
         {"import", c, t, csv, "--deviation", "-1"},
         QStringLiteral("bad --deviation \"-1\": give a number, 0 or more")},
        {"interval",
         {"import", c, t, csv, "--max-interval", "1000"},
         QStringLiteral("--max-interval and --min-interval need a --deviation above 0")},
        {"no.file", {"import", c, t}, QStringLiteral("import needs CONNECTION, TAG and FILE.csv")},
        {"min.above.max",
         {"import", c, t, csv, "--deviation", "1", "--min-interval", "1000", "--max-interval",
          "500"},
         QStringLiteral("min interval 1000 ms is above max interval 500 ms")},
        {"stats.tags",
         {"stats", c, t, t},
         QStringLiteral("stats needs CONNECTION and at most one TAG")},
        {"command",
         {"show", c},
         QStringLiteral("unknown command \"show\" (import, export or stats)")},
        {"option", {"stats", c, "--fast"}, QStringLiteral("unknown option '--fast'")},
    };
    for (const UsageCase &u : cases) {
        SCOPED_TRACE(u.name);
        const ToolRun r = run(u.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(prefix + u.error +
                                     QStringLiteral("\nusage: kelvora-tool history import ")))
            << qPrintable(r.err);
    }
    const ToolRun unknown =
        run({e, c, QStringLiteral("pump"), from, QStringLiteral("0"), to, QStringLiteral("9")});
    expectRun(unknown, 1, QString(),
              prefix + QStringLiteral("the history 'kelvora_history' has no tag 'pump'\n"));
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryToolTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// export and stats only read: on a missing SQLite file they fail and make nothing; on a
// database without a history they fail and leave its bytes as they were.
TEST(HistoryToolReadOnly, MissingOrEmptyFilesStayAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    const QList<QStringList> commands{
        {QStringLiteral("export"), missing, QStringLiteral("tank"), QStringLiteral("--from"),
         QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("9")},
        {QStringLiteral("export"), missing, QStringLiteral("tank"), QStringLiteral("--from"),
         QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("9"),
         QStringLiteral("--columns"), QStringLiteral("3")},
        {QStringLiteral("stats"), missing},
        {QStringLiteral("stats"), missing, QStringLiteral("tank")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(qPrintable(args.join(QLatin1Char(' '))));
        QProcess tool;
        tool.start(QStringLiteral(KELVORA_TOOL), QStringList(QStringLiteral("history")) + args);
        ASSERT_TRUE(tool.waitForFinished(5000));
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_EQ(tool.readAllStandardOutput(), QByteArray());
        EXPECT_EQ(
            QString::fromUtf8(tool.readAllStandardError()),
            QStringLiteral("kelvora-tool history: no SQLite database file '%1'\n").arg(missing));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
    }
    // An empty file is an SQLite database without tables: no history, nothing written.
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    QFile(empty).open(QIODevice::WriteOnly);
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_TOOL),
               {QStringLiteral("history"), QStringLiteral("stats"), empty});
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.readAllStandardOutput(), QByteArray("no tags\n"));
    EXPECT_EQ(tool.readAllStandardError(), QByteArray());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList(QStringLiteral("empty.db")));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

// The bytes of every file in `folder`, by name. Of SQLite's shared-memory index of a WAL
// database (-shm), which every reader marks what it reads in, only that it is there.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        QFile file(it.next());
        const bool index = it.fileName().endsWith(QLatin1String("-shm"));
        files.insert(it.fileName(), index                            ? "(index)"
                                    : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                     : "?");
    }
    return files;
}

ToolRun runStats(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_TOOL), QStringList(QStringLiteral("history")) + args);
    ToolRun result;
    if (!tool.waitForFinished(5000))
        return result;
    result.exitCode = tool.exitCode();
    result.out = QString::fromUtf8(tool.readAllStandardOutput());
    result.err = QString::fromUtf8(tool.readAllStandardError());
    return result;
}

// stats --spool reads what a host's spool holds while the host runs (its store unreachable,
// the spool in WAL mode) and after it closed, and leaves every byte of the spool's folder as
// it was: no file written, none made. A file that is no spool is an error naming it.
TEST(HistoryToolSpool, StatsReadsTheSpoolWithoutWritingIt)
{
    QTemporaryDir dir;
    QTemporaryDir spoolDir;
    ASSERT_TRUE(dir.isValid() && spoolDir.isValid());
    const QString store = dir.filePath(QStringLiteral("history.db"));
    {
        MSqlDataAgent agent;
        ASSERT_TRUE(agent.Connect(store)) << qPrintable(agent.errorString());
        MSqlHistory history(agent);
        ASSERT_TRUE(history.create() &&
                    history.append(QStringLiteral("tank"), QVector<QPointF>{{0, 1}, {1000, 2}}))
            << qPrintable(agent.errorString());
    }
    const QString spool = spoolDir.filePath(QStringLiteral("host.spool"));
    const QStringList stats{QStringLiteral("stats"), store, QStringLiteral("--spool"), spool};
    const QString tankLine = QStringLiteral("tag \"tank\": samples 2, points 2, ratio 1.00\n");

    auto host = std::make_unique<MHistory>();
    host->setSpoolFile(spool);
    host->setFlushInterval(60000);
    // A PostgreSQL store whose socket folder holds no server: appends go to the spool.
    ASSERT_TRUE(host->open(QStringLiteral("postgresql://kelvora@/kelvora?host=%1&port=1")
                               .arg(dir.filePath(QStringLiteral("no-server")))))
        << qPrintable(host->errorString());
    const QVector<MHistorySample> samples{{5000, 1.5, MHistorySample::Good},
                                          {6000, 2.5, MHistorySample::Stale},
                                          {7000, 3.5, MHistorySample::Good}};
    ASSERT_TRUE(host->append(QStringLiteral("tank"), samples)) << qPrintable(host->errorString());
    const MHistoryStatus status = host->status();
    EXPECT_FALSE(status.isStoreReachable());
    EXPECT_EQ(status.queuedPoints(), 3);
    EXPECT_EQ(status.oldestQueuedTime(), 5000);

    QMap<QString, QByteArray> before = folderBytes(spoolDir.path());
    EXPECT_TRUE(before.contains(QStringLiteral("host.spool-wal")));
    ToolRun run = runStats(stats);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out,
              tankLine + QStringLiteral("spool: queued points 3, queued samples 3, oldest 5000\n"));
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(folderBytes(spoolDir.path()), before);

    // Closed, the host leaves the spool as one file, read as immutable.
    host.reset();
    before = folderBytes(spoolDir.path());
    EXPECT_EQ(before.keys(), QStringList(QStringLiteral("host.spool")));
    run = runStats(stats);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out,
              tankLine + QStringLiteral("spool: queued points 3, queued samples 3, oldest 5000\n"));
    EXPECT_EQ(folderBytes(spoolDir.path()), before);

    const QString missing = spoolDir.filePath(QStringLiteral("missing.spool"));
    run = runStats({QStringLiteral("stats"), store, QStringLiteral("--spool"), missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QStringLiteral("kelvora-tool history: no spool file '%1'\n").arg(missing));
    run = runStats({QStringLiteral("stats"), store, QStringLiteral("--spool"), store});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("kelvora-tool history: '%1' cannot be read as a spool: ").arg(store)))
        << qPrintable(run.err);
    EXPECT_EQ(folderBytes(spoolDir.path()), before);
}

} // namespace
