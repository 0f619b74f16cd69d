/*
 * Runs the Modbus devices the tests connect to, and builds the tags, maps and waits they share.
 * The in-process server answers from its own tables through the event loop of the test, while the
 * Python peers are driven by text lines over their standard input and output. In both cases a
 * successful start must come first, because only then does the stored port, and the address made
 * from it, name a listening device. The two wait helpers run the event loop until an agent's
 * signal arrives or the time is up.
 */
#include "modbustesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QModbusPdu>
#include <QSignalSpy>
#include <QTcpServer>
#include <algorithm>

namespace {

// Listening on port 0 lets the system pick an unused port. The probe closes when the function
// returns, so the port is free again but not reserved. The result is 0 when listening fails.
int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? int(probe.serverPort()) : 0;
}

} // namespace

QString refusingAddress()
{
    // The probe is already closed here, so nothing listens on the port and a connection to it is
    // turned down.
    const int port = freePort();
    return port ? QStringLiteral("127.0.0.1:%1").arg(port) : QString();
}

LocalModbusServer::LocalModbusServer()
{
    QModbusDataUnitMap map;
    // Each table covers addresses 0 to 1999 and starts out filled with zeros.
    for (auto table : {QModbusDataUnit::Coils, QModbusDataUnit::DiscreteInputs,
                       QModbusDataUnit::InputRegisters, QModbusDataUnit::HoldingRegisters})
        map.insert(table, QModbusDataUnit(table, 0, 2000));
    setMap(map);
    setServerAddress(1);
}

// A port found free may be taken before the server binds it; another try finds another.
bool LocalModbusServer::start(QString *error)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The parameters are set anew on every try, since connectDevice reads them when it opens
        // the socket. Port 0 must not reach it: the system would then choose a port itself while
        // listenPort, and so address(), still said 0.
        listenPort = freePort();
        setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("127.0.0.1"));
        setConnectionParameter(QModbusDevice::NetworkPortParameter, listenPort);
        if (listenPort > 0 && connectDevice())
            return true;
    }
    *error = QStringLiteral("the in-process Modbus server cannot listen: %1").arg(errorString());
    return false;
}

QString LocalModbusServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(listenPort);
}

void LocalModbusServer::put(QModbusDataUnit::RegisterType table, int address,
                            const QVector<quint16> &words)
{
    setData(QModbusDataUnit(table, address, words));
}

QVector<quint16> LocalModbusServer::take(QModbusDataUnit::RegisterType table, int address,
                                         int count) const
{
    // The unit starts with `count` zeros, which data() overwrites with the stored entries. Its
    // result is not looked at, so the range has to lie within the table.
    QModbusDataUnit unit(table, address, quint16(count));
    data(&unit);
    return unit.values();
}

QModbusResponse LocalModbusServer::processRequest(const QModbusPdu &request)
{
    const auto fc = request.functionCode();
    const bool read = fc == QModbusPdu::ReadCoils || fc == QModbusPdu::ReadDiscreteInputs ||
                      fc == QModbusPdu::ReadHoldingRegisters ||
                      fc == QModbusPdu::ReadInputRegisters;
    if (read) {
        // Counted before the refusal check, so a refused read counts as well. Writes are neither
        // counted nor refused and go straight to the base class.
        ++reads;
        quint16 start = 0;
        quint16 count = 0;
        request.decodeData(&start, &count);
        // Only the start address is compared. With 10 in refusedStarts, a read starting at 10 is
        // refused, but one of two entries starting at 9 is answered although it covers 10.
        if (refusedStarts.contains(start))
            return QModbusExceptionResponse(fc, QModbusExceptionResponse::IllegalDataAddress);
    }
    return QModbusTcpServer::processRequest(request);
}

ModbusPeer::ModbusPeer(const QString &script) : script(script) {}

ModbusPeer::~ModbusPeer()
{
    kill();
}

bool ModbusPeer::start(int port, QString *error, const QStringList &arguments)
{
    // Keeps error output apart from standard output, where the port line and the command answers
    // are read line by line.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{script, QStringLiteral("--port"), QString::number(port)} + arguments);
    // The loop ends at the port line, after 15 seconds, or as soon as the process exits. Other
    // lines before the port line are dropped. From "PORT 40213", mid(5) leaves "40213".
    QDeadlineTimer deadline(15000);
    // Only whole lines: the port may arrive in two reads.
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        if (!process.canReadLine()) {
            process.waitForReadyRead(int(deadline.remainingTime()));
            continue;
        }
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            listenPort = line.mid(5).toInt();
            return true;
        }
    }
    // Gives a failing process a moment to end, so that its last output gets into the message.
    process.waitForFinished(1000);
    *error = QStringLiteral("the pymodbus peer did not start: %1 %2")
                 .arg(QString::fromLocal8Bit(process.readAllStandardOutput()),
                      QString::fromLocal8Bit(process.readAllStandardError()));
    kill();
    return false;
}

void ModbusPeer::kill()
{
    // Does nothing for a process that never started or has already ended, so calling it twice, as
    // a test and then the destructor may do, is harmless. Waiting for the end lets the same object
    // start a process again.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Takes one line per call, so commands and answers stay paired only while the peer answers each
// command with exactly one line. The wait ends early when the process exits.
QString ModbusPeer::command(const QString &line)
{
    process.write(line.toUtf8() + '\n');
    QDeadlineTimer deadline(5000);
    while (!process.canReadLine() && !deadline.hasExpired() &&
           process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    return QString::fromUtf8(process.readLine().trimmed());
}

QString ModbusPeer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(listenPort);
}

bool BadModbusPeer::start(const QString &mode, int good, int bad, QString *error)
{
    // The base class must be named, because this start hides the inherited one and the call would
    // not find it.
    return ModbusPeer::start(0, error,
                             {QStringLiteral("--mode"), mode, QStringLiteral("--good"),
                              QString::number(good), QStringLiteral("--bad"),
                              QString::number(bad)});
}

int BadModbusPeer::connections()
{
    const QString answer = command(QStringLiteral("connections"));
    bool ok = false;
    // For "connections 3" the section after the first space is "3". An empty or otherwise worded
    // answer fails one of the two checks and gives -1, which keeps it apart from a true count of
    // 0.
    const int n = answer.section(QLatin1Char(' '), 1).toInt(&ok);
    return answer.startsWith(QLatin1String("connections ")) && ok ? n : -1;
}

MModbusTag makeTag(const QString &name, MModbusTag::Table table, int address,
                   MModbusTag::ValueType type, bool writable)
{
    MModbusTag t;
    t.setName(name);
    t.setTable(table);
    t.setAddress(address);
    t.setValueType(type);
    t.setWritable(writable);
    return t;
}

MModbusMap twoRegisters(bool writableB)
{
    MModbusMap map;
    map.setTags({
        makeTag(QStringLiteral("A"), MModbusTag::HoldingRegister, 0, MModbusTag::UInt16),
        makeTag(QStringLiteral("B"), MModbusTag::HoldingRegister, 1, MModbusTag::UInt16, writableB),
    });
    return map;
}

// A poll that finished before the call does not count, since the spy sees only later signals. Call
// it after setting up what the poll should find.
bool waitForPoll(MModbusAgent &agent, int msec)
{
    QSignalSpy spy(&agent, &MModbusAgent::polled);
    return spy.wait(msec);
}

bool waitForLink(MModbusAgent &agent, int msec)
{
    if (agent.isLinked())
        return true;
    QSignalSpy spy(&agent, &MModbusAgent::linkChanged);
    QDeadlineTimer deadline(msec);
    // The signal alone is not proof of a link, so the state is checked again after every wake-up.
    // The lower bound of 1 covers a deadline that passes between the check and the wait.
    while (!agent.isLinked() && !deadline.hasExpired())
        spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
    return agent.isLinked();
}

#ifdef __SANITIZE_ADDRESS__
// Freed memory is filled, so that Qt's own code, which the sanitizer does not watch, crashes on
// a socket that a handler of its signal deleted instead of reading what was left there.
// ASAN_OPTIONS still applies on top of these.
extern "C" const char *__asan_default_options();
extern "C" const char *__asan_default_options()
{
    // 165 is 0xA5, so a pointer read from the first 4096 bytes of a freed block is
    // 0xA5A5A5A5A5A5A5A5 on a 64-bit system, which is no usable address on x86-64, and following
    // it crashes.
    return "max_free_fill_size=4096:free_fill_byte=165";
}
#endif
