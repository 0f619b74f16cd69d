// Handlers that delete the agent, or connect it again, from inside its own signals: when the
// link comes up, when it goes down (the device refuses, dies, answers nonsense or never
// answers, or the host disconnects), and when a poll ends. None of them may crash, and once
// the agent is gone not one of its signals reaches a handler.
#include "modbustesting.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

enum class Device
{
    Answering, // the in-process server, answering every request
    Refusing,  // a port nobody listens on
    Dying,     // half a reply, then the connection closed
    Malformed, // a reply of another function code
    Silent,    // no reply at all
    HostLeft,  // the in-process server, and the host calls DisConnect once a poll is done
};

enum class Trigger
{
    LinkUp,
    LinkDown,
    Polled,
};

enum class Action
{
    Delete,  // the handler deletes the agent
    Connect, // the handler calls Connect() again, the first time it runs
};

struct HandlerCase
{
    const char *name;
    Device device;
    Trigger trigger;
    Action action;
    // The start of the reason of the first linkChanged(false); empty for none.
    const char *reason;
};

void PrintTo(const HandlerCase &c, std::ostream *os);
void PrintTo(const HandlerCase &c, std::ostream *os)
{
    *os << c.name;
}

const HandlerCase handlerCases[] = {
    {"DeleteWhenLinkUp", Device::Answering, Trigger::LinkUp, Action::Delete, ""},
    {"DeleteWhenRefused", Device::Refusing, Trigger::LinkDown, Action::Delete,
     "connection refused"},
    {"DeleteWhenDeviceDies", Device::Dying, Trigger::LinkDown, Action::Delete,
     "connection closed by the device"},
    {"DeleteOnMalformedReply", Device::Malformed, Trigger::LinkDown, Action::Delete,
     "malformed reply: function code 4 answers a request of function code 3"},
    {"DeleteOnTimeout", Device::Silent, Trigger::LinkDown, Action::Delete, "timeout after 200 ms"},
    {"DeleteWhenHostDisconnects", Device::HostLeft, Trigger::LinkDown, Action::Delete,
     "disconnected"},
    {"DeleteWhenPolled", Device::Answering, Trigger::Polled, Action::Delete, ""},
    {"ConnectWhenRefused", Device::Refusing, Trigger::LinkDown, Action::Connect,
     "connection refused"},
    {"ConnectWhenDeviceDies", Device::Dying, Trigger::LinkDown, Action::Connect,
     "connection closed by the device"},
    {"ConnectOnMalformedReply", Device::Malformed, Trigger::LinkDown, Action::Connect,
     "malformed reply: function code 4 answers a request of function code 3"},
};

class ModbusHandlers : public ::testing::TestWithParam<HandlerCase>
{
protected:
    void TearDown() override { delete agent.data(); }

    // Starts the device of the case; gives its "host:port", or an empty text after a failure.
    QString startDevice()
    {
        QString error;
        switch (GetParam().device) {
        case Device::Answering:
        case Device::HostLeft:
            if (server.start(&error))
                return server.address();
            break;
        case Device::Refusing:
            return refusingAddress();
        case Device::Dying:
            if (peer.start(QStringLiteral("die"), 1, 1, &error))
                return peer.address();
            break;
        case Device::Malformed:
            if (peer.start(QStringLiteral("wrong-function"), 1, 1, &error))
                return peer.address();
            break;
        case Device::Silent:
            if (peer.start(QStringLiteral("silent"), 0, 1 << 30, &error))
                return peer.address();
            break;
        }
        ADD_FAILURE() << "the device does not run: " << error.toStdString();
        return QString();
    }

    // Counts every signal of the agent, and those after its deletion apart.
    void watch()
    {
        const auto count = [this] { ++(gone ? signalsAfter : signalsBefore); };
        QObject::connect(agent, &MModbusAgent::polled, count);
        QObject::connect(agent, &MModbusAgent::written, count);
        QObject::connect(agent, &MModbusAgent::linkChanged,
                         [this, count](bool up, const QString &r) {
                             count();
                             (up ? ups : downs).append(r);
                         });
    }

    // What the handler of the case does when its signal comes.
    void act()
    {
        if (GetParam().action == Action::Delete) {
            gone = true;
            delete agent.data();
            return;
        }
        if (connectsAgain++ == 0)
            connectedAgain = agent->Connect(address);
    }

    void handle()
    {
        switch (GetParam().trigger) {
        case Trigger::LinkUp:
            QObject::connect(agent, &MModbusAgent::linkChanged, [this](bool up) {
                if (up)
                    act();
            });
            break;
        case Trigger::LinkDown:
            QObject::connect(agent, &MModbusAgent::linkChanged, [this](bool up) {
                if (!up)
                    act();
            });
            break;
        case Trigger::Polled:
            QObject::connect(agent, &MModbusAgent::polled, [this] { act(); });
            break;
        }
    }

    LocalModbusServer server;
    BadModbusPeer peer;
    QString address;
    QPointer<MModbusAgent> agent;
    bool gone = false;
    int signalsBefore = 0;
    int signalsAfter = 0;
    int connectsAgain = 0;
    bool connectedAgain = false;
    QStringList ups;
    QStringList downs;
};

} // namespace

TEST_P(ModbusHandlers, NothingIsEmittedOnceTheAgentIsGone)
{
    const HandlerCase &c = GetParam();
    address = startDevice();
    ASSERT_FALSE(address.isEmpty());
    agent = new MModbusAgent(twoRegisters());
    agent->setPollInterval(20);
    agent->setTimeout(200);
    agent->setReconnectDelay(10, 20);
    watch();
    handle();
    ASSERT_TRUE(agent->Connect(address)) << agent->errorString().toStdString();
    if (c.device == Device::HostLeft) {
        ASSERT_TRUE(waitForPoll(*agent));
        agent->DisConnect(QString());
    }

    if (c.action == Action::Delete) {
        ASSERT_TRUE(waitUntil([&] { return agent.isNull(); }));
    } else {
        // Once more down for a device that refuses again, once more up for one that answers.
        const bool refusing = c.device == Device::Refusing;
        ASSERT_TRUE(waitUntil([&] { return refusing ? downs.size() >= 2 : ups.size() >= 2; }));
        EXPECT_TRUE(connectedAgain);
        if (!refusing) {
            ASSERT_TRUE(waitUntil([&] {
                return agent->status(QStringLiteral("A")).quality() == MModbusTagStatus::Good;
            }));
        }
        gone = true;
        delete agent.data();
    }
    QTest::qWait(100);
    EXPECT_GT(signalsBefore, 0);
    EXPECT_EQ(signalsAfter, 0);
    if (*c.reason) {
        ASSERT_FALSE(downs.isEmpty());
        EXPECT_TRUE(downs.first().startsWith(QLatin1String(c.reason)))
            << downs.first().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModbusHandlers, ::testing::ValuesIn(handlerCases),
                         [](const ::testing::TestParamInfo<HandlerCase> &info) {
                             return std::string(info.param.name);
                         });
