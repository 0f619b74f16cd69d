// The agent against a device that misbehaves on purpose (modbusbadpeer.py): every reply it
// cannot trust closes the link with a reason that says what was wrong, no tag is Good from
// such a reply, and a new connection reads the device again once it answers properly.
#include "modbustesting.h"

#include "datamodel/mdataset.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Misbehaviour
{
    const char *mode;
    // The reason the link is closed with.
    const char *reason;
};

void PrintTo(const Misbehaviour &c, std::ostream *os);
void PrintTo(const Misbehaviour &c, std::ostream *os)
{
    *os << c.mode;
}

const Misbehaviour misbehaviours[] = {
    {"wrong-function", "malformed reply: function code 4 answers a request of function code 3"},
    {"wrong-transaction", "malformed reply: transaction "},
    {"wrong-unit", "malformed reply: unit 2 answers a request to unit 1"},
    {"wrong-protocol", "malformed reply: protocol identifier 1 instead of 0"},
    {"wrong-count", "malformed reply: byte count 2 instead of 4 for 2 registers"},
    {"bad-length", "malformed reply: length 300 outside 2 to 254"},
    {"cut", "timeout after 200 ms"},
    {"garbage", "malformed reply: protocol identifier 48879 instead of 0"},
    {"flood", "malformed reply: transaction "},
    {"silent", "timeout after 200 ms"},
    {"die", "connection closed by the device"},
};

class ModbusMisbehaving : public ::testing::TestWithParam<Misbehaviour>
{
protected:
    // An agent on `peer` that polls often and gives up on a request after 200 ms.
    void start(int bad)
    {
        QString error;
        ASSERT_TRUE(peer.start(QLatin1String(GetParam().mode), 2, bad, &error))
            << error.toStdString();
        agent.setPollInterval(20);
        agent.setTimeout(200);
        agent.setReconnectDelay(10, 20);
        QObject::connect(&agent, &MModbusAgent::linkChanged, [this](bool up, const QString &why) {
            if (up)
                return;
            reasons.append(why);
            // What a host sees at the moment it is told.
            MDataSet set;
            agent.QueryData(QString(), set);
            goodWhenLost = goodWhenLost ||
                           agent.status(QStringLiteral("A")).quality() == MModbusTagStatus::Good ||
                           set.GetFieldValue(QStringLiteral("A"), 0).value.isValid();
        });
        ASSERT_TRUE(agent.Connect(peer.address()));
        ASSERT_TRUE(waitUntil(
            [&] { return agent.status(QStringLiteral("A")).quality() == MModbusTagStatus::Good; }));
        ASSERT_EQ(agent.status(QStringLiteral("A")).value(), QVariant(qlonglong(7)));
    }

    BadModbusPeer peer;
    MModbusAgent agent{twoRegisters(true)};
    QStringList reasons;
    bool goodWhenLost = false;
};

} // namespace

TEST_P(ModbusMisbehaving, NoTagIsGoodWhileTheDeviceMisbehaves)
{
    start(1 << 30);
    ASSERT_TRUE(waitUntil([&] { return !reasons.isEmpty(); }));
    EXPECT_TRUE(reasons.first().startsWith(QLatin1String(GetParam().reason)))
        << reasons.first().toStdString();
    // Reconnects follow, each of them closed again; not one poll in between is Good.
    ASSERT_TRUE(waitUntil([&] { return reasons.size() >= 3; }));
    EXPECT_FALSE(goodWhenLost);
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(10);
        ASSERT_NE(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Good) << i;
        ASSERT_NE(agent.status(QStringLiteral("B")).quality(), MModbusTagStatus::Good) << i;
    }
    const MModbusTagStatus a = agent.status(QStringLiteral("A"));
    EXPECT_EQ(a.quality(), MModbusTagStatus::Stale);
    EXPECT_TRUE(a.reason().startsWith(QLatin1String("link lost: "))) << a.reason().toStdString();
    EXPECT_GE(peer.connections(), 3);
}

TEST_P(ModbusMisbehaving, ANewConnectionReadsTheDeviceAgain)
{
    start(1);
    ASSERT_TRUE(waitUntil([&] { return !reasons.isEmpty(); }));
    EXPECT_TRUE(reasons.first().startsWith(QLatin1String(GetParam().reason)))
        << reasons.first().toStdString();
    EXPECT_FALSE(goodWhenLost);
    // The device answers properly again: the stream starts clean on the new connection.
    ASSERT_TRUE(waitUntil(
        [&] { return agent.status(QStringLiteral("B")).quality() == MModbusTagStatus::Good; }));
    ASSERT_TRUE(waitForPoll(agent));
    EXPECT_EQ(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Good);
    EXPECT_EQ(agent.status(QStringLiteral("A")).value(), QVariant(qlonglong(7)));
    EXPECT_EQ(peer.connections(), 2);
    QSignalSpy written(&agent, &MModbusAgent::written);
    ASSERT_TRUE(agent.writeValue(QStringLiteral("B"), 9)) << agent.errorString().toStdString();
    ASSERT_TRUE(written.wait(5000));
    EXPECT_TRUE(written.at(0).at(1).toBool()) << written.at(0).at(2).toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, ModbusMisbehaving, ::testing::ValuesIn(misbehaviours),
                         [](const ::testing::TestParamInfo<Misbehaviour> &info) {
                             std::string name = info.param.mode;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(ModbusMisbehavingDevice, AnExceptionIsNamedAndKeepsTheLink)
{
    BadModbusPeer peer;
    QString error;
    ASSERT_TRUE(peer.start(QStringLiteral("exception"), 1, 1 << 30, &error)) << error.toStdString();
    MModbusAgent agent(twoRegisters(true));
    agent.setPollInterval(20);
    QSignalSpy links(&agent, &MModbusAgent::linkChanged);
    ASSERT_TRUE(agent.Connect(peer.address()));
    EXPECT_EQ(agent.status(QStringLiteral("A")).reason(), QStringLiteral("not read yet"));
    ASSERT_TRUE(waitUntil([&] {
        return agent.status(QStringLiteral("A")).reason() ==
               QLatin1String("exception 4 (server device failure)");
    }));
    EXPECT_EQ(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Bad);
    ASSERT_TRUE(agent.writeValue(QStringLiteral("B"), 3));
    QSignalSpy written(&agent, &MModbusAgent::written);
    ASSERT_TRUE(written.wait(5000));
    EXPECT_FALSE(written.at(0).at(1).toBool());
    EXPECT_EQ(written.at(0).at(2).toString(),
              QStringLiteral("exception 4 (server device failure)"));
    EXPECT_TRUE(agent.isLinked());
    EXPECT_EQ(links.size(), 1);
    EXPECT_EQ(peer.connections(), 1);
}

// A device that never answers: the agent is destroyed with a read and a write under way, and
// not one of its signals reaches a handler after that.
TEST(ModbusMisbehavingDevice, DestroyedWithRequestsUnderWayItEmitsNothing)
{
    BadModbusPeer peer;
    QString error;
    ASSERT_TRUE(peer.start(QStringLiteral("silent"), 0, 1 << 30, &error)) << error.toStdString();
    int signalsAfter = 0;
    bool destroyed = false;
    auto *agent = new MModbusAgent(twoRegisters(true));
    agent->setPollInterval(10);
    agent->setTimeout(5000);
    const auto count = [&] { signalsAfter += destroyed ? 1 : 0; };
    QObject::connect(agent, &MModbusAgent::polled, count);
    QObject::connect(agent, &MModbusAgent::linkChanged, count);
    QObject::connect(agent, &MModbusAgent::written, count);
    ASSERT_TRUE(agent->Connect(peer.address()));
    ASSERT_TRUE(waitForLink(*agent));
    ASSERT_TRUE(agent->writeValue(QStringLiteral("B"), 1));
    QTest::qWait(50);
    destroyed = true;
    delete agent;
    QTest::qWait(100);
    EXPECT_EQ(signalsAfter, 0);
}

// A device that never answers leaves the tags Bad, but says why they are not read.
TEST(ModbusMisbehavingDevice, ASilentDeviceNamesTheTimeout)
{
    BadModbusPeer peer;
    QString error;
    ASSERT_TRUE(peer.start(QStringLiteral("silent"), 0, 1 << 30, &error)) << error.toStdString();
    MModbusAgent agent(twoRegisters(true));
    agent.setTimeout(150);
    QSignalSpy links(&agent, &MModbusAgent::linkChanged);
    ASSERT_TRUE(agent.Connect(peer.address()));
    ASSERT_TRUE(waitUntil([&] { return links.size() >= 2; }));
    EXPECT_TRUE(links.at(0).at(0).toBool());
    EXPECT_FALSE(links.at(1).at(0).toBool());
    EXPECT_EQ(links.at(1).at(1).toString(), QStringLiteral("timeout after 150 ms"));
    EXPECT_EQ(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Bad);
    EXPECT_EQ(agent.status(QStringLiteral("A")).reason(),
              QStringLiteral("link lost: timeout after 150 ms"));
}
