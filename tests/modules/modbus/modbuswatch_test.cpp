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
