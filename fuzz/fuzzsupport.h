#ifndef KELVORA_FUZZ_FUZZSUPPORT_H
#define KELVORA_FUZZ_FUZZSUPPORT_H

// Shared harness of the fuzz targets: each reads arbitrary input, writes what it read, reads
// that back into a fresh object and writes it again. The writes must agree: a round trip that
// does not settle is a bug even when nothing crashes. The passes are the tests' damaged-input
// harness.

#include "datamodel/mxmldocument.h"
#include "support/damage.h"

#include <QByteArray>
#include <QDataStream>
#include <QDomDocument>
#include <QGuiApplication>
#include <QString>
#include <QVector>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace fuzzsupport {

// Stream version from the first input byte: what stored files use, or Qt 5.15's default (named,
// so that an input means the same to a Qt 5 and a Qt 6 build).
inline int streamVersion(const uint8_t *data, size_t size)
{
    return size > 0 && (data[0] & 1) ? int(QDataStream::Qt_5_15) : int(QDataStream::Qt_4_8);
}

inline void failUnstable(const char *what, const QByteArray &first, const QByteArray &second)
{
    std::fprintf(stderr, "unstable round trip of %s:\n first:  %s\n second: %s\n", what,
                 first.toHex(' ').constData(), second.toHex(' ').constData());
    std::abort();
}

// Reads a stream record into a fresh object, writes it, and reads and writes that twice
// more. Qt normalises some values on reading (a date-time at offset 0 comes back as UTC), so
// a record settles after one pass: the second and third writes must be equal.
template <class T>
void streamRoundTrip(const char *what, const uint8_t *data, size_t size,
                     const std::function<std::unique_ptr<T>()> &make,
                     const std::function<void(T &, QDataStream *)> &read,
                     const std::function<void(T &, QDataStream *)> &write)
{
    if (size == 0)
        return;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QVector<QByteArray> writes = testsupport::streamRounds(
        testsupport::streamPass(make, read, write), bytes, streamVersion(data, size), 3);
    if (writes[2] != writes[1])
        failUnstable(what, writes[1], writes[2]);
}

// Parses the input as XML and reads its document element into a fresh object; then writes it
// into a new element and reads that back, twice. The XML form writes an invalid variant as
// empty text of type 0, which reads back as an empty string by design, so the form settles
// after one such pass: the second and third writes must be equal.
template <class T>
void xmlRoundTrip(const char *what, const uint8_t *data, size_t size,
                  const std::function<std::unique_ptr<T>()> &make,
                  const std::function<void(T &, QDomElement *)> &read,
                  const std::function<void(T &, QDomElement *)> &write, const QString &tag)
{
    QDomDocument doc;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (!MXmlDocument::Load(bytes, &doc, nullptr))
        return;
    const QVector<QString> writes = testsupport::xmlRounds(
        testsupport::xmlPass(tag, make, read, write), doc.documentElement(), 3);
    if (writes[2] != writes[1])
        failUnstable(what, writes[1].toUtf8(), writes[2].toUtf8());
}

// Loads the input with T::load (a module's definition file, such as a Modbus map): a refusal
// must say why; what loads must save, load back and save to the same bytes.
template <class T> void loadSaveRoundTrip(const char *what, const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    T loaded;
    QString error;
    if (!loaded.load(bytes, &error)) {
        if (error.isEmpty()) {
            std::fprintf(stderr, "%s refused without a reason\n", what);
            std::abort();
        }
        return;
    }
    QByteArray first;
    T again;
    QByteArray second;
    if (!loaded.save(&first, &error) || !again.load(first, &error) ||
        !again.save(&second, &error)) {
        std::fprintf(stderr, "%s that loaded does not save and load back: %s\n", what,
                     error.toUtf8().constData());
        std::abort();
    }
    if (first != second)
        failUnstable(what, first, second);
}

} // namespace fuzzsupport

// Fonts and colors are read with a GUI application, as in every host of the library; the
// offscreen platform needs no display.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

#endif
