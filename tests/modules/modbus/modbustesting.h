#ifndef KELVORA_TESTS_MODBUSTESTING_H
#define KELVORA_TESTS_MODBUSTESTING_H

// The servers the Modbus tests talk to: a QModbusTcpServer in the test process that counts
// the read requests and refuses the ranges it is told to, and the pymodbus peer in a
// subprocess. Either listens on a free port, so that several builds can test at once.

#include "modbus/mmodbusagent.h"

#include <QDeadlineTimer>
#include <QModbusTcpServer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>

/// Waits until `condition` holds, letting events run, for at most `msec`; whether it holds.
template <typename Condition> bool waitUntil(Condition condition, int msec = 5000)
{
    QDeadlineTimer deadline(msec);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(5);
    return condition();
}

/// A QModbusTcpServer on 127.0.0.1 with 2000 entries in every table, as unit 1.
class LocalModbusServer : public QModbusTcpServer
{
    Q_OBJECT
public:
    LocalModbusServer();
    /// Listens on a free port; false, with `error`, when no port could be had.
    bool start(QString *error);
    /// The port it listens on.
    int port() const { return listenPort; }
    /// "127.0.0.1:port".
    QString address() const;
    /// Stores `words` from `address` on in `table`.
    void put(QModbusDataUnit::RegisterType table, int address, const QVector<quint16> &words);
    /// The `count` entries of `table` from `address` on.
    QVector<quint16> take(QModbusDataUnit::RegisterType table, int address, int count) const;

    /// Read requests answered (or refused) so far.
    int reads = 0;
    /// Start addresses whose read requests get an "illegal data address" exception.
    QSet<int> refusedStarts;

protected:
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    int listenPort = 0;
};

/// The pymodbus server of modbuspeer.py, or another peer script of the same command
/// protocol, run with the system's Python 3.
class ModbusPeer
{
public:
    /// A peer running `script`.
    explicit ModbusPeer(const QString &script = QStringLiteral(KELVORA_MODBUS_PEER));
    ~ModbusPeer();
    /// Starts the peer on `port` (0: a free one), with `arguments` after the port, and waits
    /// until it listens; false, with `error` holding what it printed, when it does not.
    bool start(int port, QString *error, const QStringList &arguments = QStringList());
    /// Kills the process at once, as a crash or a power cut would.
    void kill();
    /// Sends one command line and gives the peer's one-line answer (empty on no answer).
    QString command(const QString &line);
    /// The port it listens on.
    int port() const { return listenPort; }
    /// "127.0.0.1:port".
    QString address() const;

private:
    QString script;
    QProcess process;
    int listenPort = 0;
};

/// The misbehaving server of modbusbadpeer.py, answering the first `good` requests properly,
/// the `bad` after them as `mode` says, and the rest properly again.
class BadModbusPeer : public ModbusPeer
{
public:
    BadModbusPeer() : ModbusPeer(QStringLiteral(KELVORA_MODBUS_BAD_PEER)) {}
    /// Starts the peer on a free port; false, with `error`, when it does not listen.
    bool start(const QString &mode, int good, int bad, QString *error);
    /// The number of connections the peer accepted so far; -1 when it does not say.
    int connections();
};

/// A tag of the given kind; the other members keep their defaults.
MModbusTag makeTag(const QString &name, MModbusTag::Table table, int address,
                   MModbusTag::ValueType type, bool writable = false);

/// "127.0.0.1:PORT" of a loopback port that was free a moment ago, so that a connection to it
/// is refused; empty when no port could be found.
QString refusingAddress();

/// Two UInt16 holding registers, "A" at 0 and "B" at 1; "B" writable when `writableB`.
MModbusMap twoRegisters(bool writableB = false);

/// Waits (with a deadline of `msec`) until the agent finishes its next poll.
bool waitForPoll(MModbusAgent &agent, int msec = 5000);
/// Waits until the link is up; true at once when it is.
bool waitForLink(MModbusAgent &agent, int msec = 5000);

#endif
