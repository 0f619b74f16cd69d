#ifndef KELVORA_MODBUS_MODBUSCLIENT_P_H
#define KELVORA_MODBUS_MODBUSCLIENT_P_H

// The Modbus TCP client of the agent: one request on the wire at a time, each answered only
// by a frame that matches it in every field, and each bounded by a deadline of its own.

#include "modbus/mmodbustag.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QVector>

class QTcpSocket;

namespace kelvora::modbus {

/// The most bytes one frame of Modbus TCP holds: the 7 bytes of the header and a PDU of at
/// most 253.
constexpr int maxFrameSize = 260;

/// The outcome of one request.
struct Reply
{
    /// Whether the device answered with data (`ok`) or with an exception response
    /// (`exceptionCode` >= 0); neither when the request was never answered.
    bool ok = false;
    /// The exception code of an exception response, or -1.
    int exceptionCode = -1;
    /// The registers of a register read, or the bits (0 or 1) of a bit read; empty for
    /// a write.
    QVector<quint16> values;
    /// What went wrong, for people; empty when `ok`.
    QString reason;
};

/// The name of the exception code `code` as the protocol gives it ("illegal data address").
QString exceptionName(int code);

/// A Modbus TCP client on a QTcpSocket that it owns.
///
/// Requests are queued and sent one by one; a reply is taken only when its transaction,
/// protocol and unit identifiers, its length, function code and byte count all fit the
/// request on the wire. Anything else, a reply that does not come within `timeout()`, or
/// bytes nobody asked for, closes the link: the stream can no longer be trusted, and every
/// queued request is dropped with it (`linkDown`). The socket is read at most one frame per
/// step of the event loop, and its buffer is bounded, so a device that floods the link
/// cannot starve the other work of the thread.
///
/// No signal of the client is emitted from inside one of the socket's: what the socket
/// reports is taken up from the event loop, so a handler may delete the client, or open the
/// link again.
class Client : public QObject
{
    Q_OBJECT
public:
    explicit Client(QObject *parent = nullptr);
    /// Closes the link without a signal.
    ~Client() override;

    /// Opens the link to `host` and `port`, closing an open one first (with `linkDown`). The
    /// attempt ends in `linkUp` or `linkDown`, at the latest after `timeout()`.
    void open(const QString &host, quint16 port);
    /// Closes the link; `linkDown(reason)` follows when it was open or opening.
    void close(const QString &reason);
    /// Whether the link is up.
    bool isOpen() const;
    /// How long a request, or opening the link, may take, in milliseconds; at least 1.
    void setTimeout(int msec);
    /// How long a request, or opening the link, may take, in milliseconds.
    int timeout() const;

    /// Queues a read of `count` registers or bits of `table` from `start` on unit `unitId`;
    /// `replied(id, ...)` follows unless the link drops first. -1 when the link is down.
    qint64 read(int unitId, MModbusTag::Table table, int start, int count);
    /// Queues a write of `words` (bits: 0 or 1 each) to `table` from `start` on unit
    /// `unitId`, a writable table; as read.
    qint64 write(int unitId, MModbusTag::Table table, int start, const QVector<quint16> &words);

signals:
    /// The link is up.
    void linkUp();
    /// The link is down, or could not be opened, for `reason`; queued requests are dropped.
    void linkDown(const QString &reason);
    /// The request `id` was answered.
    void replied(qint64 id, const kelvora::modbus::Reply &reply);

private:
    struct Request
    {
        qint64 id = 0;
        quint8 unitId = 0;
        quint8 function = 0;
        QByteArray data;
        int count = 0;
        quint16 transaction = 0;
    };

    qint64 enqueue(int unitId, quint8 function, const QByteArray &data, int count);
    void sendNext();
    void readStep();
    void scheduleRead();
    bool takeHeader();
    bool takeFrame();
    QString frameProblem(const QByteArray &pdu) const;
    Reply replyOf(const QByteArray &pdu) const;
    void takeConnection();
    void socketError(QAbstractSocket::SocketError error);
    void dropLater(const QString &reason);
    void deadlinePassed();
    void drop(const QString &reason);

    QTcpSocket *socket = nullptr;
    QTimer deadline;
    QQueue<Request> queue;
    Request current;
    bool waiting = false;
    bool readScheduled = false;
    bool opening = false;
    // Why the socket lost the link, until the event loop drops it; null while it has not.
    QString lostReason;
    QByteArray frame;
    int frameLength = 0;
    quint16 nextTransaction = 0;
    qint64 nextId = 0;
    int timeoutMsec = 1000;
};

} // namespace kelvora::modbus

#endif
