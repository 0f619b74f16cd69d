// Polls a tank's two registers through the Modbus agent and shows the color the tank-level
// decision gives for them. The device is a QModbusTcpServer in this process.
// usage: modbus MAP.xml DECISION.xml   (examples/data/tank-level-map.xml, tank-level.xml)
#include <datamodel/mdataset.h>
#include <datamodel/mxmldocument.h>
#include <decision/mcolordecision.h>
#include <modbus/mmodbusagent.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QModbusTcpServer>
#include <QTcpServer>
#include <cstdio>

namespace {

QByteArray readFile(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts `device` on a port of 127.0.0.1 that no other program uses; gives the port, or 0.
int listenOnFreePort(QModbusTcpServer &device)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    device.setConnectionParameter(QModbusDevice::NetworkAddressParameter,
                                  QStringLiteral("127.0.0.1"));
    device.setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    return device.connectDevice() ? port : 0;
}

// Runs the event loop until the agent's next poll is complete.
void waitForPoll(MModbusAgent &agent)
{
    QEventLoop loop;
    QObject::connect(&agent, &MModbusAgent::polled, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;

    // The register map: Level in input register 0 (tenths of a percent), Pressure in input
    // register 1 (hundredths of a bar).
    MModbusMap map;
    QString error;
    if (!map.load(readFile(argv[1]), &error)) {
        std::fprintf(stderr, "map: %s\n", qPrintable(error));
        return 1;
    }

    // The device: 60.0 % and 4.00 bar.
    QModbusTcpServer device;
    QModbusDataUnitMap registers;
    registers.insert(QModbusDataUnit::InputRegisters,
                     QModbusDataUnit(QModbusDataUnit::InputRegisters, 0, 2));
    device.setMap(registers);
    device.setServerAddress(1);
    const int port = listenOnFreePort(device);
    if (port == 0) {
        std::fprintf(stderr, "device: %s\n", qPrintable(device.errorString()));
        return 1;
    }
    device.setData(QModbusDataUnit::InputRegisters, 0, 600);
    device.setData(QModbusDataUnit::InputRegisters, 1, 400);

    // The agent polls every 100 ms from the moment it is connected.
    MModbusAgent agent(map);
    agent.setPollInterval(100);
    agent.Connect(QStringLiteral("127.0.0.1:%1").arg(port));
    waitForPoll(agent);

    // The decision's record takes the latest values, as any data set would.
    QDomDocument doc;
    if (!MXmlDocument::Load(readFile(argv[2]), &doc, &error))
        return 1;
    MColorDecision decision;
    QDomElement root = doc.documentElement();
    decision.ReadXml(&root);
    decision.UpdateGroupItems();
    agent.QueryData(QString(), *decision.GetData());
    const MModbusTagStatus level = agent.status(QStringLiteral("Level"));
    std::printf("Level %s (%s), Pressure %s: %s\n", qPrintable(level.value().toString()),
                qPrintable(MModbusTagStatus::qualityName(level.quality())),
                qPrintable(agent.status(QStringLiteral("Pressure")).value().toString()),
                qPrintable(decision.GetColor().name()));

    // The device goes away: the values turn stale and the data set no longer holds them.
    device.disconnectDevice();
    QEventLoop loop;
    QObject::connect(&agent, &MModbusAgent::linkChanged, &loop, &QEventLoop::quit);
    loop.exec();
    agent.QueryData(QString(), *decision.GetData());
    std::printf(
        "link lost: Level %s, in the data set: %s\n",
        qPrintable(MModbusTagStatus::qualityName(agent.status(QStringLiteral("Level")).quality())),
        decision.GetData()->GetFieldValue(QStringLiteral("Level"), 0).value.isValid() ? "a value"
                                                                                      : "none");
    return 0;
}
