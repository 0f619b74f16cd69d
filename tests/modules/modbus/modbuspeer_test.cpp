// The agent against an independent implementation of the protocol: the pymodbus server in a
// subprocess reads back what the agent wrote, and the agent reads what the server holds.
#include "modbustesting.h"

#include "datamodel/mdataset.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so every test talks to its own subprocess and no
// register values carry over from one to the next. The member's destructor kills that process,
// also when a test stops early at a failed assertion.
class ModbusPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a peer
        // that is not listening.
        ASSERT_TRUE(peer.start(0, &error)) << error.toStdString();
    }

    ModbusPeer peer;
};

// The tags cover the four Modbus tables, a second unit, a scaled value and both word orders. Level
// and Other share address 0 of the holding registers and differ only in the unit, so mixing up
// units would show as a wrong value.
MModbusMap plantMap()
{
    MModbusMap map;
    MModbusTag level =
        makeTag(QStringLiteral("Level"), MModbusTag::HoldingRegister, 0, MModbusTag::UInt16, true);
    level.setScale(0.1);
    MModbusTag total =
        makeTag(QStringLiteral("Total"), MModbusTag::HoldingRegister, 1, MModbusTag::Float32, true);
    // The low word comes first: Total takes registers 1 and 2, with the upper half of the float in
    // register 2.
    total.setWordOrder(MModbusTag::LittleEndian);
    MModbusTag flow =
        makeTag(QStringLiteral("Flow"), MModbusTag::InputRegister, 10, MModbusTag::Int32);
    MModbusTag other =
        makeTag(QStringLiteral("Other"), MModbusTag::HoldingRegister, 0, MModbusTag::Int16, true);
    other.setUnitId(2);
    map.setTags({level, total, flow, other,
                 makeTag(QStringLiteral("Pump"), MModbusTag::Coil, 5, MModbusTag::Bool, true),
                 makeTag(QStringLiteral("Alarm"), MModbusTag::DiscreteInput, 6, MModbusTag::Bool)});
    return map;
}

} // namespace

TEST_F(ModbusPeerTest, ReadsWhatThePeerHolds)
{
    // Register 0 is Level, 523 * 0.1 = 52.3. Registers 1 and 2 are Total, low word first: 0 and
    // 16544 (0x40A0) make 0x40A00000, which is 5.0 as a float. The peer is filled before the agent
    // connects, so the first poll already finds these values.
    ASSERT_EQ(peer.command(QStringLiteral("set hr 0 523 0 16544")), QStringLiteral("ok"));
    // Flow keeps the default order, high word first: 0xFFFF and 0xFFFE make 0xFFFFFFFE, which is
    // -2 as an Int32.
    ASSERT_EQ(peer.command(QStringLiteral("set ir 10 65535 65534")), QStringLiteral("ok"));
    // "hr:2" addresses the holding registers of unit 2. As an Int16, 65436 is 65436 - 65536 =
    // -100.
    ASSERT_EQ(peer.command(QStringLiteral("set hr:2 0 65436")), QStringLiteral("ok"));
    ASSERT_EQ(peer.command(QStringLiteral("set co 5 1")), QStringLiteral("ok"));
    ASSERT_EQ(peer.command(QStringLiteral("set di 6 1")), QStringLiteral("ok"));
    MModbusAgent agent(plantMap());
    agent.setPollInterval(20);
    ASSERT_TRUE(agent.Connect(peer.address()));
    ASSERT_TRUE(waitForPoll(agent));
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QString(), set));
    EXPECT_DOUBLE_EQ(set.GetFieldValue(QStringLiteral("Level"), 0).value.toDouble(), 52.3);
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Total"), 0).value, QVariant(5.0));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Flow"), 0).value, QVariant(qlonglong(-2)));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Other"), 0).value, QVariant(qlonglong(-100)));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Pump"), 0).value, QVariant(true));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Alarm"), 0).value, QVariant(true));
}

TEST_F(ModbusPeerTest, WritesReachThePeer)
{
    MModbusAgent agent(plantMap());
    ASSERT_TRUE(agent.Connect(peer.address()));
    ASSERT_TRUE(waitForLink(agent));
    // The spy records only signals emitted after it is made, so it must exist before the first
    // write.
    QSignalSpy written(&agent, &MModbusAgent::written);
    ASSERT_TRUE(agent.writeValue(QStringLiteral("Level"), 61.7));
    ASSERT_TRUE(agent.writeValue(QStringLiteral("Total"), -0.5));
    ASSERT_TRUE(agent.writeValue(QStringLiteral("Other"), -3));
    ASSERT_TRUE(agent.writeValue(QStringLiteral("Pump"), true));
    // Each wait returns as soon as one more signal arrives, so the loop ends at four results, or
    // once 5 seconds pass without a new one.
    while (written.size() < 4 && written.wait(5000)) {
    }
    ASSERT_EQ(written.size(), 4);
    for (const QList<QVariant> &w : qAsConst(written))
        EXPECT_TRUE(w.at(1).toBool()) << w.at(0).toString().toStdString();
    // 61.7 / 0.1 is stored as 617. The float -0.5 is 0xBF000000, so its low word 0 goes to
    // register 1 and 0xBF00 = 48896 to register 2.
    EXPECT_EQ(peer.command(QStringLiteral("get hr 0 3")), QStringLiteral("values 617 0 48896"));
    // -3 in 16 bits is 65536 - 3 = 65533.
    EXPECT_EQ(peer.command(QStringLiteral("get hr:2 0 1")), QStringLiteral("values 65533"));
    EXPECT_EQ(peer.command(QStringLiteral("get co 5 1")), QStringLiteral("values 1"));
}

// Beyond is a Float64 and takes four registers, 998 to 1001, so its range runs past the end of the
// table. Flow lies in the same table and must stay Good, which shows that the refusal is not
// spread over the whole table.
TEST_F(ModbusPeerTest, ARefusedRangeMarksOnlyItsTagsBad)
{
    MModbusMap map = plantMap();
    // The peer's tables end at 1000.
    map.appendTag(
        makeTag(QStringLiteral("Beyond"), MModbusTag::InputRegister, 998, MModbusTag::Float64));
    MModbusAgent agent(map);
    ASSERT_TRUE(agent.Connect(peer.address()));
    ASSERT_TRUE(waitForPoll(agent));
    const MModbusTagStatus beyond = agent.status(QStringLiteral("Beyond"));
    EXPECT_EQ(beyond.quality(), MModbusTagStatus::Bad);
    EXPECT_TRUE(beyond.reason().startsWith(QLatin1String("exception 2")))
        << beyond.reason().toStdString();
    for (const MModbusTag &t : plantMap().tags())
        EXPECT_EQ(agent.status(t.name()).quality(), MModbusTagStatus::Good)
            << t.name().toStdString();
}
