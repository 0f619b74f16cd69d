#ifndef KELVORA_FUZZ_FUZZSUPPORT_H
#define KELVORA_FUZZ_FUZZSUPPORT_H

// Shared harness of the fuzz targets: each reads arbitrary input, writes what it read, reads
// that back into a fresh object and writes it again. The writes must agree: a round trip that
// does not settle is a bug even when nothing crashes.

#include "datamodel/mxmldocument.h"

#include <QByteArray>
#include <QDataStream>
#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QGuiApplication>
#include <QMap>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace fuzzsupport {

// Stream version from the first input byte: what stored files use, or Qt 5's default.
inline int streamVersion(const uint8_t *data, size_t size)
{
    return size > 0 && (data[0] & 1) ? int(QDataStream::Qt_DefaultCompiledVersion)
                                     : int(QDataStream::Qt_4_8);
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
    const int version = streamVersion(data, size);
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    QByteArray previous;
    for (int pass = 0; pass < 3; ++pass) {
        std::unique_ptr<T> object = make();
        {
            QDataStream in(bytes);
            in.setVersion(version);
            read(*object, &in);
        }
        QByteArray written;
        {
            QDataStream out(&written, QIODevice::WriteOnly);
            out.setVersion(version);
            write(*object, &out);
        }
        if (pass == 2 && written != previous)
            failUnstable(what, previous, written);
        previous = bytes = written;
    }
}

// An element tree as text with attributes sorted by name, so that trees compare whatever
// order Qt's attribute hash gives.
inline QString canonical(const QDomElement &e)
{
    QString text = QLatin1Char('<') + e.tagName();
    QMap<QString, QString> attrs;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        attrs.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    for (auto it = attrs.cbegin(); it != attrs.cend(); ++it)
        text += QLatin1Char(' ') + it.key() + QLatin1String("=\"") + it.value() + QLatin1Char('"');
    text += QLatin1Char('>');
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        text += canonical(c);
    return text + QLatin1String("</>");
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
    QDomElement element = doc.documentElement();
    QString previous;
    for (int pass = 0; pass < 3; ++pass) {
        std::unique_ptr<T> object = make();
        read(*object, &element);
        element = doc.createElement(tag);
        doc.appendChild(element);
        write(*object, &element);
        const QString now = canonical(element);
        if (pass == 2 && now != previous)
            failUnstable(what, previous.toUtf8(), now.toUtf8());
        previous = now;
    }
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
