#ifndef KELVORA_TESTS_STREAMBYTES_H
#define KELVORA_TESTS_STREAMBYTES_H

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <functional>
#include <string>

namespace testsupport {

// Stream plumbing shared by the tests and the fuzz targets; it needs no test framework.

// Builds expected stream bytes by hand, big-endian as QDataStream writes them, so that
// persistence tests compare against an encoding written out independently of the code.
class StreamBytes
{
public:
    explicit StreamBytes(int version) : streamVersion(version) {}

    StreamBytes &i8(int v);
    StreamBytes &i16(int v);
    StreamBytes &i32(qint64 v);
    StreamBytes &u32(quint32 v);
    StreamBytes &i64(qint64 v);
    StreamBytes &f64(double v);
    // QString: null is 0xFFFFFFFF; otherwise the byte length, then UTF-16 big-endian.
    StreamBytes &str(const QString &s);
    StreamBytes &nullStr();
    StreamBytes &raw(const QByteArray &bytes);

    // QVariant records: type id (quint32, in the stream version's numbering), the null flag
    // (qint8), then the payload.
    // A variant's type id and null flag: `qt4Type` at stream versions before Qt 5.0, `qt5Type`
    // from then on.
    StreamBytes &var(quint32 qt4Type, quint32 qt5Type, bool isNull = false);
    StreamBytes &varInvalid();
    StreamBytes &varBool(bool v);
    StreamBytes &varInt(qint32 v);
    StreamBytes &varLongLong(qint64 v);
    StreamBytes &varDouble(double v);
    StreamBytes &varString(const QString &s);

    QByteArray bytes() const { return written; }
    int version() const { return streamVersion; }

private:
    int streamVersion;
    QByteArray written;
};

// The kinds of device a stream may read from: a buffer in memory, a file (random access) and
// a pipe-like device that cannot seek. Readers take a different path on each.
enum class Device
{
    Buffer,
    File,
    Sequential
};
inline const Device devices[] = {Device::Buffer, Device::File, Device::Sequential};

// Reads `bytes` at `version` with `read`, off a device of the given kind; gives the stream's
// status, and whether every byte was read in `atEnd`.
QDataStream::Status readBytes(const QByteArray &bytes, int version,
                              const std::function<void(QDataStream *)> &read, bool *atEnd = nullptr,
                              Device device = Device::Buffer);
// What `write` writes at `version`.
QByteArray writtenBytes(int version, const std::function<void(QDataStream *)> &write);

// Hex text of bytes, for readable failure messages.
std::string hex(const QByteArray &bytes);

// The stream versions every stream test runs at: what stored files were written with, and
// Qt 5.15's (Qt 5's default), named so that a Qt 6 build tests the same forms.
inline const int streamVersions[] = {QDataStream::Qt_4_8, QDataStream::Qt_5_15};

} // namespace testsupport

#endif
