// Faults of the link and of the device: the peer killed and restarted, and a server that
// answers with frames that make no sense or hangs up halfway through a reply.
#include "modbustesting.h"

#include "datamodel/mdataset.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A Modbus TCP server that answers the first `goodReplies` read requests properly (every
// register holds 7) and then misbehaves as `mode` says.
class BadServer : public QTcpServer
{
public:
    enum Mode
    {
        Garbage,          // bytes that are no frame at all
        WrongLength,      // a frame whose byte count disagrees with its length
        ShortReply,       // a well-formed reply with fewer registers than asked for
        WrongTransaction, // a reply to a request that was never sent
        HangUpHalfway,    // half a reply, then the connection closed
    };

    BadServer(Mode mode, int goodReplies) : mode(mode), goodReplies(goodReplies)
    {
        // One newConnection signal may stand for several waiting clients, so the queue is drained
        // in a loop. An agent that reconnects gets a new socket here, but the reply counter
        // carries on from where it was.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }

private:
    void answer(QTcpSocket *s)
    {
        // TCP keeps no message borders, so bytes are collected and cut into requests. A read
        // request over Modbus TCP is 12 bytes: 7 of header, then the function code, a 2-byte start
        // address and a 2-byte count. Other request lengths would throw this cutting out of step.
        buffer += s->readAll();
        while (buffer.size() >= 12) {
            const QByteArray request = buffer.left(12);
            buffer.remove(0, 12);
            const quint16 count = qFromBigEndian<quint16>(request.constData() + 10);
            // The first 8 bytes, up to and including the function code, are echoed, so the
            // transaction number and unit match the request. The length field among them is still
            // the request's and is overwritten below.
            QByteArray reply = request.left(8);
            // The counter drops once per request, whatever the mode. With goodReplies = 2 the
            // first two requests see 2 and 1 and get full replies; the third sees 0, and in
            // ShortReply mode a request for 2 registers then gets 1.
            const int n = goodReplies-- > 0 || mode != ShortReply ? count : count - 1;
            reply.append(char(2 * n));
            for (int i = 0; i < n; ++i)
                reply.append(QByteArray::fromHex("0007"));
            // The header's length field counts what follows it, which is the whole frame less 6
            // bytes. Two registers give 8 + 1 + 4 = 13 bytes and a length of 7. It is set after
            // the data is appended, so even the short reply is consistent in itself.
            qToBigEndian<quint16>(quint16(reply.size() - 6), reply.data() + 4);
            // The counter was already lowered above, so 0 still belongs to the last good reply and
            // the first bad one sees -1.
            if (goodReplies >= 0) {
                s->write(reply);
                continue;
            }
            switch (mode) {
            case Garbage:
                s->write(QByteArray::fromHex("deadbeefdeadbeefdeadbeef00ff"));
                break;
            case WrongLength:
                // Byte 8 is the count of data bytes. It now claims 40 while the header's length
                // still describes the real, shorter frame.
                reply[8] = char(40);
                s->write(reply);
                break;
            case ShortReply:
                s->write(reply);
                break;
            case WrongTransaction:
                // Flipping bits in the high byte of the transaction number makes it differ from
                // the request being answered, while the rest of the frame stays well formed.
                reply[0] = char(reply[0] ^ 0x55);
                s->write(reply);
                break;
            case HangUpHalfway:
                // For two registers this sends 6 of 13 bytes, which is less than a full header.
                // The return, unlike the breaks above, leaves the loop so that nothing more is
                // written to a socket that is closing.
                s->write(reply.left(reply.size() / 2));
                s->flush();
                s->disconnectFromHost();
                return;
            }
        }
    }

    Mode mode;
    // Shared by all connections, so dropping the link and dialling again does not earn the agent
    // new good replies.
    int goodReplies;
    QByteArray buffer;
};

} // namespace

TEST(ModbusFault, PeerKilledAndRestarted)
{
    ModbusPeer peer;
    QString error;
    ASSERT_TRUE(peer.start(0, &error)) << error.toStdString();
    ASSERT_EQ(peer.command(QStringLiteral("set hr 0 21 22")), QStringLiteral("ok"));
    MModbusAgent agent(twoRegisters());
    agent.setPollInterval(20);
    agent.setReconnectDelay(20, 80);
    agent.setTimeout(500);
    QSignalSpy links(&agent, &MModbusAgent::linkChanged);
    ASSERT_TRUE(agent.Connect(peer.address()));
    ASSERT_TRUE(waitForPoll(agent));
    const MModbusTagStatus before = agent.status(QStringLiteral("A"));
    ASSERT_EQ(before.quality(), MModbusTagStatus::Good);

    const int port = peer.port();
    peer.kill();
    ASSERT_TRUE(waitUntil([&] { return !agent.isLinked(); }));
    const MModbusTagStatus stale = agent.status(QStringLiteral("A"));
    EXPECT_EQ(stale.quality(), MModbusTagStatus::Stale);
    EXPECT_EQ(stale.lastGood(), before.lastGood());
    EXPECT_EQ(stale.value(), QVariant(qlonglong(21)));
    EXPECT_TRUE(stale.reason().startsWith(QLatin1String("link lost")))
        << stale.reason().toStdString();
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QString(), set));
    EXPECT_FALSE(set.GetFieldValue(QStringLiteral("A"), 0).value.isValid());
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("A"), 0).secondValue, QVariant(qlonglong(21)));

    ASSERT_TRUE(peer.start(port, &error)) << error.toStdString();
    ASSERT_EQ(peer.command(QStringLiteral("set hr 0 31 32")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil(
        [&] { return agent.status(QStringLiteral("B")).quality() == MModbusTagStatus::Good; }));
    ASSERT_TRUE(agent.QueryData(QString(), set));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("B"), 0).value, QVariant(qlonglong(32)));
    ASSERT_GE(links.size(), 3);
    EXPECT_TRUE(links.at(0).at(0).toBool());
    EXPECT_FALSE(links.at(1).at(0).toBool());
    EXPECT_TRUE(links.last().at(0).toBool());
}

TEST(ModbusFault, ReachesAServerOnIpv6)
{
    // Qt's server, like its client, joins address and port into a URL: brackets included.
    LocalModbusServer server;
    server.setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("[::1]"));
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_FAIL() << "this machine has no IPv6 loopback: " << probe.errorString().toStdString();
    const quint16 port = probe.serverPort();
    probe.close();
    server.setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    ASSERT_TRUE(server.connectDevice()) << server.errorString().toStdString();
    server.put(QModbusDataUnit::HoldingRegisters, 0, {5, 6});
    MModbusAgent agent(twoRegisters());
    ASSERT_TRUE(agent.Connect(QStringLiteral("[::1]:%1").arg(port)));
    ASSERT_TRUE(waitForPoll(agent));
    EXPECT_EQ(agent.status(QStringLiteral("B")).value(), QVariant(qlonglong(6)));
}

TEST(ModbusFault, NoPeerAtAllKeepsTagsBad)
{
    const QString address = refusingAddress();
    ASSERT_FALSE(address.isEmpty());
    MModbusAgent agent(twoRegisters());
    agent.setReconnectDelay(10, 20);
    QSignalSpy links(&agent, &MModbusAgent::linkChanged);
    ASSERT_TRUE(agent.Connect(address));
    ASSERT_TRUE(links.wait(5000));
    EXPECT_FALSE(links.at(0).at(0).toBool());
    EXPECT_EQ(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Bad);
    EXPECT_EQ(agent.status(QStringLiteral("A")).reason(),
              QStringLiteral("link lost: connection refused"));
    EXPECT_EQ(links.at(0).at(1).toString(), QStringLiteral("connection refused"));
}

TEST(ModbusFault, ReconnectDelayGrowsWhileTheDeviceDropsTheLink)
{
    // A device that takes every connection and closes it at once, before any reply.
    QTcpServer dropper;
    QVector<qint64> accepted;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&dropper, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = dropper.nextPendingConnection()) {
            accepted.append(clock.elapsed());
            s->close();
            s->deleteLater();
        }
    });
    ASSERT_TRUE(dropper.listen(QHostAddress::LocalHost, 0));
    MModbusAgent agent(twoRegisters());
    agent.setReconnectDelay(40, 160);
    ASSERT_TRUE(agent.Connect(QStringLiteral("127.0.0.1:%1").arg(dropper.serverPort())));
    ASSERT_TRUE(waitUntil([&] { return accepted.size() >= 5; }));
    // Timers never fire early, so each wait is at least its delay however loaded the machine.
    const int delays[] = {40, 80, 160, 160};
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(accepted.at(k + 1) - accepted.at(k), delays[k]) << k;
    EXPECT_EQ(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Bad);
}

// Doubling a delay of more than half the largest int overflowed it, which the sanitizer build
// reports; a plain build went on with a negative delay and never reconnected.
TEST(ModbusFault, TheLongestReconnectDelayIsKept)
{
    const QString address = refusingAddress();
    ASSERT_FALSE(address.isEmpty());
    MModbusAgent agent(twoRegisters());
    agent.setReconnectDelay(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    QSignalSpy links(&agent, &MModbusAgent::linkChanged);
    ASSERT_TRUE(agent.Connect(address));
    ASSERT_TRUE(links.wait(5000));
    EXPECT_EQ(links.at(0).at(1).toString(), QStringLiteral("connection refused"));
    EXPECT_FALSE(agent.isLinked());
}

class ModbusBadFrames : public ::testing::TestWithParam<BadServer::Mode>
{
};

TEST_P(ModbusBadFrames, NoStaleValueIsReportedAsGood)
{
    BadServer server(GetParam(), 2);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    MModbusMap map = twoRegisters();
    MModbusAgent agent(map);
    agent.setPollInterval(20);
    agent.setTimeout(100);
    agent.setReconnectDelay(10, 20);
    ASSERT_TRUE(agent.Connect(server.address()));
    ASSERT_TRUE(waitUntil(
        [&] { return agent.status(QStringLiteral("A")).quality() == MModbusTagStatus::Good; }));
    EXPECT_EQ(agent.status(QStringLiteral("A")).value(), QVariant(qlonglong(7)));
    ASSERT_TRUE(waitUntil(
        [&] { return agent.status(QStringLiteral("A")).quality() != MModbusTagStatus::Good; }));
    // From here on every reply is bad: the tags must never turn good again.
    for (int i = 0; i < 5; ++i) {
        waitForPoll(agent, 300);
        EXPECT_NE(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Good);
        EXPECT_NE(agent.status(QStringLiteral("B")).quality(), MModbusTagStatus::Good);
    }
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QString(), set));
    EXPECT_FALSE(set.GetFieldValue(QStringLiteral("A"), 0).value.isValid());
    EXPECT_FALSE(set.GetFieldValue(QStringLiteral("B"), 0).value.isValid());
}

namespace {

// The enum value is the index into the names, so they must stand in the order of BadServer::Mode,
// and a new mode needs its name here as well as its entry in the list below.
std::string modeName(const ::testing::TestParamInfo<BadServer::Mode> &info)
{
    const char *const names[] = {"Garbage", "WrongLength", "ShortReply", "WrongTransaction",
                                 "HangUpHalfway"};
    return names[info.param];
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Modes, ModbusBadFrames,
                         ::testing::Values(BadServer::Garbage, BadServer::WrongLength,
                                           BadServer::ShortReply, BadServer::WrongTransaction,
                                           BadServer::HangUpHalfway),
                         modeName);
