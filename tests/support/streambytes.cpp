/*
 * Builds stream encodings byte by byte and runs reader and writer callbacks over real
 * QDataStreams, so that the two can be compared. The wider integers are split down to single
 * bytes, high part first, and texts, doubles and variants are composed from those. The stream
 * version only matters where the variant encodings differ. For reads, the bytes are put behind a
 * buffer, a temporary file or a device that cannot seek.
 */
#include "streambytes.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <cstring>
#include <memory>

namespace testsupport {

StreamBytes &StreamBytes::i8(int v)
{
    written.append(char(v & 0xff));
    return *this;
}

StreamBytes &StreamBytes::i16(int v)
{
    // The mask in i8() drops the upper bits, so 0x1234 gives 12 34 and -1 gives ff ff.
    return i8(v >> 8).i8(v);
}

// The 64-bit parameter takes signed and unsigned 32-bit values alike; only the low 32 bits are
// written.
StreamBytes &StreamBytes::i32(qint64 v)
{
    return i16(int(v >> 16)).i16(int(v));
}

StreamBytes &StreamBytes::u32(quint32 v)
{
    return i32(qint64(v));
}

StreamBytes &StreamBytes::i64(qint64 v)
{
    return i32(v >> 32).i32(v & 0xffffffff);
}

StreamBytes &StreamBytes::f64(double v)
{
    qint64 bits;
    // Copies the bit pattern instead of converting the value, so 1.0 comes out as 3f f0 and six
    // zero bytes.
    std::memcpy(&bits, &v, sizeof bits);
    return i64(bits);
}

StreamBytes &StreamBytes::str(const QString &s)
{
    // Tested first because a null string and an empty one differ in the stream: the empty one is a
    // length of 0.
    if (s.isNull())
        return nullStr();
    // The length is in bytes, two per UTF-16 unit: "ab" gives 00 00 00 04 00 61 00 62.
    u32(quint32(s.size() * 2));
    for (QChar c : s)
        i16(c.unicode());
    return *this;
}

StreamBytes &StreamBytes::nullStr()
{
    return u32(0xffffffffu);
}

StreamBytes &StreamBytes::raw(const QByteArray &bytes)
{
    written.append(bytes);
    return *this;
}

StreamBytes &StreamBytes::var(quint32 qt4Type, quint32 qt5Type, bool isNull)
{
    return u32(streamVersion < QDataStream::Qt_5_0 ? qt4Type : qt5Type).i8(isNull ? 1 : 0);
}

StreamBytes &StreamBytes::varInvalid()
{
    // Streams before Qt 5.0 follow an invalid variant with an empty (null) QString.
    u32(0).i8(1);
    if (streamVersion < QDataStream::Qt_5_0)
        nullStr();
    return *this;
}

StreamBytes &StreamBytes::varBool(bool v)
{
    // The type ids here and in the typed records below are the same in the Qt 4 and Qt 5
    // numbering, so they need no choice by version as in var().
    return u32(1).i8(0).i8(v ? 1 : 0);
}

StreamBytes &StreamBytes::varInt(qint32 v)
{
    return u32(2).i8(0).i32(v);
}

StreamBytes &StreamBytes::varLongLong(qint64 v)
{
    return u32(4).i8(0).i64(v);
}

StreamBytes &StreamBytes::varDouble(double v)
{
    return u32(6).i8(0).f64(v);
}

StreamBytes &StreamBytes::varString(const QString &s)
{
    return u32(10).i8(0).str(s);
}

namespace {

// Hands out its bytes in order and cannot seek, as a pipe or a socket.
class SequentialBytes : public QIODevice
{
public:
    explicit SequentialBytes(const QByteArray &bytes) : content(bytes) { open(ReadOnly); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // The base class counts what QIODevice has already pulled into its own buffer; without it,
        // atEnd() could be true while buffered bytes are still unread.
        return content.size() - next + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, content.size() - next);
        std::memcpy(data, content.constData() + next, size_t(n));
        next += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray content;
    qint64 next = 0;
};

std::unique_ptr<QIODevice> deviceWith(const QByteArray &bytes, Device kind)
{
    switch (kind) {
    case Device::File: {
        auto file = std::make_unique<QTemporaryFile>();
        // Writing leaves the position at the end, so the file is rewound for the reader.
        if (!file->open() || file->write(bytes) != bytes.size() || !file->seek(0))
            qFatal("cannot write a temporary file: %s", qPrintable(file->errorString()));
        return file;
    }
    case Device::Sequential:
        return std::make_unique<SequentialBytes>(bytes);
    case Device::Buffer:
        break;
    }
    auto buffer = std::make_unique<QBuffer>();
    // Set before opening, since QBuffer ignores new data while it is open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

QDataStream::Status readBytes(const QByteArray &bytes, int version,
                              const std::function<void(QDataStream *)> &read, bool *atEnd,
                              Device device)
{
    // Declared before the stream, and so destroyed after it: the stream only borrows the device.
    const std::unique_ptr<QIODevice> from = deviceWith(bytes, device);
    QDataStream in(from.get());
    in.setVersion(version);
    read(&in);
    if (atEnd)
        *atEnd = in.atEnd();
    return in.status();
}

QByteArray writtenBytes(int version, const std::function<void(QDataStream *)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    write(&out);
    return bytes;
}

std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

} // namespace testsupport
