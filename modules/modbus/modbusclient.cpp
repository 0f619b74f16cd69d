#include "modbusclient_p.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QtEndian>
#include <algorithm>

namespace kelvora::modbus {

namespace {

constexpr int headerSize = 7;
constexpr int maxPduSize = maxFrameSize - headerSize;
constexpr quint8 exceptionBit = 0x80;

enum Function : quint8
{
    ReadCoils = 0x01,
    ReadDiscreteInputs = 0x02,
    ReadHoldingRegisters = 0x03,
    ReadInputRegisters = 0x04,
    WriteSingleCoil = 0x05,
    WriteSingleRegister = 0x06,
    WriteMultipleCoils = 0x0f,
    WriteMultipleRegisters = 0x10,
};

quint8 readFunction(MModbusTag::Table table)
{
    switch (table) {
    case MModbusTag::Coil:
        return ReadCoils;
    case MModbusTag::DiscreteInput:
        return ReadDiscreteInputs;
    case MModbusTag::InputRegister:
        return ReadInputRegisters;
    case MModbusTag::HoldingRegister:
        break;
    }
    return ReadHoldingRegisters;
}

bool isBitRead(quint8 function)
{
    return function == ReadCoils || function == ReadDiscreteInputs;
}

bool isRead(quint8 function)
{
    return function >= ReadCoils && function <= ReadInputRegisters;
}

void appendWord(QByteArray &bytes, int word)
{
    bytes.append(char((word >> 8) & 0xff));
    bytes.append(char(word & 0xff));
}

quint16 wordAt(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

QByteArray packedBits(const QVector<quint16> &bits)
{
    QByteArray bytes((int(bits.size()) + 7) / 8, '\0');
    for (int i = 0; i < bits.size(); ++i) {
        if (bits.at(i))
            bytes[i / 8] = char(quint8(bytes.at(i / 8)) | (1u << (i % 8)));
    }
    return bytes;
}

// The byte count a read reply of `count` registers or bits carries.
int expectedByteCount(quint8 function, int count)
{
    return isBitRead(function) ? (count + 7) / 8 : 2 * count;
}

QString socketReason(QAbstractSocket::SocketError error, const QString &text)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host not found");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("connection closed by the device");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("network error: %1").arg(text);
    default:
        break;
    }
    return text;
}

} // namespace

QString exceptionName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("illegal function");
    case 2:
        return QStringLiteral("illegal data address");
    case 3:
        return QStringLiteral("illegal data value");
    case 4:
        return QStringLiteral("server device failure");
    case 5:
        return QStringLiteral("acknowledge");
    case 6:
        return QStringLiteral("server device busy");
    case 8:
        return QStringLiteral("memory parity error");
    case 10:
        return QStringLiteral("gateway path unavailable");
    case 11:
        return QStringLiteral("gateway target device failed to respond");
    default:
        break;
    }
    return QStringLiteral("unknown exception");
}

Client::Client(QObject *parent) : QObject(parent), socket(new QTcpSocket(this))
{
    socket->setReadBufferSize(4 * maxFrameSize);
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &Client::deadlinePassed);
    // The socket's signals only take note and leave the work to the event loop: a handler of
    // ours may delete the client, and the socket with it, which Qt does not allow from inside
    // one of the socket's own signals, nor a new connection from inside errorOccurred.
    connect(socket, &QTcpSocket::connected, this, [this] {
        deadline.stop();
        QMetaObject::invokeMethod(this, &Client::takeConnection, Qt::QueuedConnection);
    });
    connect(socket, &QTcpSocket::readyRead, this, &Client::scheduleRead);
    connect(socket, &QAbstractSocket::errorOccurred, this, &Client::socketError);
    connect(socket, &QTcpSocket::disconnected, this,
            [this] { dropLater(QStringLiteral("connection closed by the device")); });
}

Client::~Client()
{
    socket->disconnect(this);
    socket->abort();
}

void Client::open(const QString &host, quint16 port)
{
    close(QStringLiteral("reconnecting"));
    opening = true;
    deadline.start(timeoutMsec);
    socket->connectToHost(host, port);
}

void Client::close(const QString &reason)
{
    drop(reason);
}

bool Client::isOpen() const
{
    return !opening && lostReason.isNull() && socket->state() == QAbstractSocket::ConnectedState;
}

void Client::setTimeout(int msec)
{
    timeoutMsec = std::max(msec, 1);
}

int Client::timeout() const
{
    return timeoutMsec;
}

qint64 Client::read(int unitId, MModbusTag::Table table, int start, int count)
{
    QByteArray data;
    appendWord(data, start);
    appendWord(data, count);
    return enqueue(unitId, readFunction(table), data, count);
}

qint64 Client::write(int unitId, MModbusTag::Table table, int start, const QVector<quint16> &words)
{
    const bool bits = table == MModbusTag::Coil;
    const int count = int(words.size());
    QByteArray data;
    appendWord(data, start);
    if (count == 1) {
        appendWord(data, bits ? (words.at(0) ? 0xff00 : 0x0000) : words.at(0));
        return enqueue(unitId, bits ? WriteSingleCoil : WriteSingleRegister, data, 1);
    }
    appendWord(data, count);
    if (bits) {
        const QByteArray packed = packedBits(words);
        data.append(char(packed.size()));
        data.append(packed);
        return enqueue(unitId, WriteMultipleCoils, data, count);
    }
    data.append(char(2 * count));
    for (quint16 w : words)
        appendWord(data, w);
    return enqueue(unitId, WriteMultipleRegisters, data, count);
}

qint64 Client::enqueue(int unitId, quint8 function, const QByteArray &data, int count)
{
    if (!isOpen())
        return -1;
    Request r;
    r.id = ++nextId;
    r.unitId = quint8(unitId);
    r.function = function;
    r.data = data;
    r.count = count;
    queue.enqueue(r);
    sendNext();
    return r.id;
}

void Client::sendNext()
{
    if (waiting || queue.isEmpty() || !isOpen())
        return;
    current = queue.dequeue();
    current.transaction = nextTransaction++;
    QByteArray adu;
    appendWord(adu, current.transaction);
    appendWord(adu, 0);
    appendWord(adu, 2 + int(current.data.size()));
    adu.append(char(current.unitId));
    adu.append(char(current.function));
    adu.append(current.data);
    waiting = true;
    frame.clear();
    frameLength = 0;
    deadline.start(timeoutMsec);
    socket->write(adu);
}

// Reads what is missing of the frame under way, at most one frame, and leaves the rest of the
// socket's bytes to a later step of the event loop.
void Client::readStep()
{
    readScheduled = false;
    if (!isOpen() || socket->bytesAvailable() <= 0)
        return;
    if (!waiting) {
        drop(QStringLiteral("malformed reply: bytes arrived while no request was pending"));
        return;
    }
    while (socket->bytesAvailable() > 0) {
        const int target = frameLength > 0 ? 6 + frameLength : headerSize;
        frame.append(socket->read(target - int(frame.size())));
        if (frame.size() < target)
            return;
        if (frameLength == 0) {
            if (!takeHeader())
                return;
            continue;
        }
        if (!takeFrame())
            return;
        break;
    }
    scheduleRead();
}

void Client::scheduleRead()
{
    if (readScheduled || !isOpen() || socket->bytesAvailable() <= 0)
        return;
    readScheduled = true;
    QTimer::singleShot(0, this, &Client::readStep);
}

// Checks the frame header against the request on the wire; false, with the link dropped,
// when it does not fit.
bool Client::takeHeader()
{
    const quint16 transaction = wordAt(frame, 0);
    const quint16 protocol = wordAt(frame, 2);
    const quint16 length = wordAt(frame, 4);
    const quint8 unit = quint8(frame.at(6));
    QString problem;
    if (protocol != 0)
        problem = QStringLiteral("protocol identifier %1 instead of 0").arg(protocol);
    else if (length < 2 || length > maxPduSize + 1)
        problem = QStringLiteral("length %1 outside 2 to %2").arg(length).arg(maxPduSize + 1);
    else if (transaction != current.transaction)
        problem = QStringLiteral("transaction %1 answers no request (%2 is pending)")
                      .arg(transaction)
                      .arg(current.transaction);
    else if (unit != current.unitId)
        problem =
            QStringLiteral("unit %1 answers a request to unit %2").arg(unit).arg(current.unitId);
    if (!problem.isEmpty()) {
        drop(QStringLiteral("malformed reply: ") + problem);
        return false;
    }
    frameLength = length;
    return true;
}

// Hands a whole frame on; false when the client is gone by then, its owner having deleted it
// from a handler.
bool Client::takeFrame()
{
    const QByteArray pdu = frame.mid(headerSize);
    frame.clear();
    frameLength = 0;
    const QString problem = frameProblem(pdu);
    const QPointer<Client> alive(this);
    if (!problem.isEmpty()) {
        drop(QStringLiteral("malformed reply: ") + problem);
        return !alive.isNull();
    }
    const Reply reply = replyOf(pdu);
    const qint64 id = current.id;
    waiting = false;
    deadline.stop();
    emit replied(id, reply);
    if (alive.isNull())
        return false;
    sendNext();
    return true;
}

// What makes `pdu` no answer to the request on the wire; empty when it is one.
QString Client::frameProblem(const QByteArray &pdu) const
{
    const quint8 function = quint8(pdu.at(0));
    if (function == (current.function | exceptionBit)) {
        return pdu.size() == 2
                   ? QString()
                   : QStringLiteral("an exception reply of %1 bytes instead of 2").arg(pdu.size());
    }
    if (function != current.function) {
        return QStringLiteral("function code %1 answers a request of function code %2")
            .arg(function)
            .arg(current.function);
    }
    if (isRead(function)) {
        const int expected = expectedByteCount(function, current.count);
        const int byteCount = pdu.size() >= 2 ? quint8(pdu.at(1)) : -1;
        if (byteCount != expected) {
            return QStringLiteral("byte count %1 instead of %2 for %3 %4")
                .arg(byteCount)
                .arg(expected)
                .arg(current.count)
                .arg(isBitRead(function) ? QStringLiteral("bits") : QStringLiteral("registers"));
        }
        if (pdu.size() != 2 + byteCount)
            return QStringLiteral("%1 data bytes under a byte count of %2")
                .arg(pdu.size() - 2)
                .arg(byteCount);
        return QString();
    }
    // A write's reply repeats the address and the value, or the address and the quantity.
    if (pdu.size() != 5 || pdu.mid(1) != current.data.left(4))
        return QStringLiteral("the reply to a write does not repeat its address and value");
    return QString();
}

Reply Client::replyOf(const QByteArray &pdu) const
{
    Reply reply;
    if (quint8(pdu.at(0)) & exceptionBit) {
        reply.exceptionCode = quint8(pdu.at(1));
        reply.reason = QStringLiteral("exception %1 (%2)")
                           .arg(reply.exceptionCode)
                           .arg(exceptionName(reply.exceptionCode));
        return reply;
    }
    reply.ok = true;
    if (!isRead(current.function))
        return reply;
    reply.values.resize(current.count);
    for (int i = 0; i < current.count; ++i) {
        reply.values[i] = isBitRead(current.function)
                              ? quint16((quint8(pdu.at(2 + i / 8)) >> (i % 8)) & 1u)
                              : wordAt(pdu, 2 + 2 * i);
    }
    return reply;
}

// The link is up once the event loop is back from the socket's `connected`; a link dropped or
// opened anew in between has settled that already.
void Client::takeConnection()
{
    if (!opening || !lostReason.isNull() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    opening = false;
    const QPointer<Client> alive(this);
    emit linkUp();
    if (alive.isNull())
        return;
    sendNext();
    scheduleRead();
}

void Client::socketError(QAbstractSocket::SocketError error)
{
    dropLater(socketReason(error, socket->errorString()));
}

// Notes that the socket lost the link for `reason` and drops it from the event loop; the first
// reason stands until then.
void Client::dropLater(const QString &reason)
{
    if (!lostReason.isNull())
        return;
    lostReason = reason;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!lostReason.isNull())
                drop(lostReason);
        },
        Qt::QueuedConnection);
}

void Client::deadlinePassed()
{
    if (opening || waiting)
        drop(QStringLiteral("timeout after %1 ms").arg(timeoutMsec));
}

// Ends the link for `reason`, or for the one the socket gave first when it lost the link
// already: the stream may hold the rest of a frame nobody can place, so only a new connection
// starts clean.
void Client::drop(const QString &reason)
{
    const bool wasActive =
        opening || !lostReason.isNull() || socket->state() != QAbstractSocket::UnconnectedState;
    const QString why = lostReason.isNull() ? reason : lostReason;
    lostReason.clear();
    opening = false;
    waiting = false;
    queue.clear();
    frame.clear();
    frameLength = 0;
    deadline.stop();
    {
        // Closing it ourselves is no loss to report again.
        const QSignalBlocker quiet(socket);
        socket->abort();
    }
    if (wasActive)
        emit linkDown(why);
}

} // namespace kelvora::modbus
