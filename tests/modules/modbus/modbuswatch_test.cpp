// kelvora-tool watch against the pymodbus peer: the sample tank decision's colors follow the
// values the peer holds, and a lost link is reported.
#include "modbustesting.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The next line the tool prints, without the time stamp it must start with; empty when none
// comes within the deadline.
QString nextLine(QProcess &tool)
{
    QDeadlineTimer deadline(10000);
    while (!tool.canReadLine() && !deadline.hasExpired() &&
           tool.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    const QString line = QString::fromUtf8(tool.readLine()).trimmed();
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z (.*)$"));
    const QRegularExpressionMatch m = stamp.match(line);
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    return m.captured(1);
}

// The tool's standard output and error, once it ended of itself within `msec`; its exit code
// in `code` (-1 when it crashed or did not end).
QString runToEnd(QProcess &tool, int msec, int *code)
{
    const bool ended = tool.waitForFinished(msec);
    if (!ended) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    *code = ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

QStringList watchArguments(const ModbusPeer &peer, const QString &map, int count)
{
    return {QStringLiteral("watch"),      QStringLiteral(KELVORA_SAMPLES "/tank-level.xml"),
            QStringLiteral("--modbus"),   peer.address(),
            QStringLiteral("--map"),      map,
            QStringLiteral("--interval"), QStringLiteral("20"),
            QStringLiteral("--count"),    QString::number(count)};
}

} // namespace

TEST(ModbusWatch, ColorsFollowThePeersValues)
{
    ModbusPeer peer;
    QString error;
    ASSERT_TRUE(peer.start(0, &error)) << error.toStdString();
    // Level 30 %, pressure 4 bar: green.
    ASSERT_EQ(peer.command(QStringLiteral("set ir 0 300 400")), QStringLiteral("ok"));
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_TOOL),
               watchArguments(peer, QStringLiteral(KELVORA_SAMPLES "/tank-level-map.xml"), 5));
    ASSERT_TRUE(tool.waitForStarted());
    EXPECT_EQ(nextLine(tool), QStringLiteral("#00ff00"));
    // Level 60 %: yellow.
    peer.command(QStringLiteral("set ir 0 600"));
    EXPECT_EQ(nextLine(tool), QStringLiteral("#ffff00"));
    // 13 bar: the flashing rule holds too.
    peer.command(QStringLiteral("set ir 1 1300"));
    EXPECT_EQ(nextLine(tool), QStringLiteral("#ffff00; flashing: Pressure (bar)>=12,#ff0000"));
    // Level 2 %, pressure -0.5 bar: blue, read as a signed register.
    peer.command(QStringLiteral("set ir 0 20 65486"));
    EXPECT_EQ(nextLine(tool), QStringLiteral("#0000ff"));
    peer.kill();
    EXPECT_TRUE(nextLine(tool).startsWith(QLatin1String("link lost: ")));
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST(ModbusWatch, RefusedValuesShowNoColor)
{
    ModbusPeer peer;
    QString error;
    ASSERT_TRUE(peer.start(0, &error)) << error.toStdString();
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_TOOL),
               watchArguments(peer, QStringLiteral(KELVORA_DATA "/beyond-peer-map.xml"), 1));
    ASSERT_TRUE(tool.waitForStarted());
    EXPECT_EQ(nextLine(tool), QStringLiteral("bad: Level (exception 2 (illegal data address))"));
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

namespace {

struct WatchCase
{
    const char *mode;
    // Requests answered properly before the device misbehaves, and those it misbehaves on
    // before it answers properly again.
    int good;
    int bad;
    // The lines the tool prints, without their time stamps; --count is their number.
    QStringList lines;
};

void PrintTo(const WatchCase &c, std::ostream *os);
void PrintTo(const WatchCase &c, std::ostream *os)
{
    *os << c.mode;
}

const QString lowLevel = QStringLiteral("#0000ff");

const WatchCase watchCases[] = {
    {"wrong-function",
     2,
     1 << 30,
     {lowLevel,
      QStringLiteral("link lost: malformed reply: function code 3 answers a request of function "
                     "code 4")}},
    {"cut", 2, 1 << 30, {lowLevel, QStringLiteral("link lost: timeout after 1000 ms")}},
    {"silent", 0, 1 << 30, {QStringLiteral("link lost: timeout after 1000 ms")}},
    {"garbage",
     0,
     1 << 30,
     {QStringLiteral("link lost: malformed reply: protocol identifier 48879 instead of 0")}},
    {"wrong-unit",
     1,
     1 << 30,
     {lowLevel, QStringLiteral("link lost: malformed reply: unit 2 answers a request to unit 1")}},
    {"die", 0, 1 << 30, {QStringLiteral("link lost: connection closed by the device")}},
    // Once the device answers properly again, the new connection reads it.
    {"garbage-once",
     1,
     1,
     {lowLevel,
      QStringLiteral("link lost: malformed reply: protocol identifier 48879 instead of 0"),
      lowLevel}},
    {"cut-once", 1, 1, {lowLevel, QStringLiteral("link lost: timeout after 1000 ms"), lowLevel}},
};

class ModbusWatchMisbehaving : public ::testing::TestWithParam<WatchCase>
{
};

} // namespace

// The registers of the misbehaving device all hold 7: a level of 0.7 %, blue.
TEST_P(ModbusWatchMisbehaving, ShowsWhatWentWrongAndNoColorFromIt)
{
    const WatchCase &c = GetParam();
    BadModbusPeer peer;
    QString error;
    const QString mode = QString::fromLatin1(c.mode).remove(QLatin1String("-once"));
    ASSERT_TRUE(peer.start(mode, c.good, c.bad, &error)) << error.toStdString();
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_TOOL),
               watchArguments(peer, QStringLiteral(KELVORA_SAMPLES "/tank-level-map.xml"),
                              int(c.lines.size())));
    ASSERT_TRUE(tool.waitForStarted());
    for (const QString &line : c.lines)
        EXPECT_EQ(nextLine(tool), line);
    int code = 0;
    const QString rest = runToEnd(tool, 5000, &code);
    EXPECT_EQ(code, 0) << rest.toStdString();
    EXPECT_TRUE(rest.isEmpty()) << rest.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, ModbusWatchMisbehaving, ::testing::ValuesIn(watchCases),
                         [](const ::testing::TestParamInfo<WatchCase> &info) {
                             std::string name = info.param.mode;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// --duration ends the tool on time while the device floods the link with frames, and while a
// read is under way at a device that never answers (the agent then goes with requests
// pending, which must not reach handlers already gone).
TEST(ModbusWatch, DurationEndsItWhateverTheDeviceDoes)
{
    struct Case
    {
        const char *mode;
        const char *duration;
        // What the output holds: the flood's first frame answers no request; the others have
        // printed nothing yet.
        const char *output;
    };
    const Case cases[] = {
        {"flood", "3000",
         "^[^#]* link lost: malformed reply: transaction \\d+ answers no request \\(\\d+ is "
         "pending\\)\n[^#]*$"},
        {"silent", "300", "^$"},
        {"cut", "300", "^$"}};
    for (const Case &c : cases) {
        BadModbusPeer peer;
        QString error;
        ASSERT_TRUE(peer.start(QLatin1String(c.mode), 0, 1 << 30, &error)) << error.toStdString();
        QProcess tool;
        tool.start(QStringLiteral(KELVORA_TOOL),
                   {QStringLiteral("watch"), QStringLiteral(KELVORA_SAMPLES "/tank-level.xml"),
                    QStringLiteral("--modbus"), peer.address(), QStringLiteral("--map"),
                    QStringLiteral(KELVORA_SAMPLES "/tank-level-map.xml"),
                    QStringLiteral("--interval"), QStringLiteral("20"),
                    QStringLiteral("--duration"), QLatin1String(c.duration)});
        ASSERT_TRUE(tool.waitForStarted()) << c.mode;
        int code = 0;
        const QString output = runToEnd(tool, 8000, &code);
        EXPECT_EQ(code, 0) << c.mode << ": " << output.toStdString();
        EXPECT_TRUE(output.contains(QRegularExpression(QLatin1String(c.output))))
            << c.mode << ": " << output.toStdString();
    }
}

TEST(ModbusWatch, AnUnclosedBracketIsNoHost)
{
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_TOOL),
               {QStringLiteral("watch"), QStringLiteral(KELVORA_SAMPLES "/tank-level.xml"),
                QStringLiteral("--modbus"), QStringLiteral("[::1"), QStringLiteral("--map"),
                QStringLiteral(KELVORA_SAMPLES "/tank-level-map.xml"), QStringLiteral("--count"),
                QStringLiteral("1")});
    ASSERT_TRUE(tool.waitForStarted());
    int code = 0;
    const QString output = runToEnd(tool, 5000, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(output.toStdString(),
              "kelvora-tool watch: '[::1' is not of the form host:port with a port of 1 to "
              "65535: the bracket is not closed\n");
}
