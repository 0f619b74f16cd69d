#ifndef KELVORA_TESTS_DAMAGE_H
#define KELVORA_TESTS_DAMAGE_H

// The damaged-input harness of the tests and the fuzz targets; it needs no test framework.
// A reader given damaged input must leave an object that writes, and what it writes must read
// back: a pass reads its input into a fresh object and gives what that object writes, and
// rounds of passes, each over what the pass before wrote, show whether a record settles.

#include "streambytes.h"
#include "xmlforms.h"

#include <QByteArray>
#include <QDataStream>
#include <QDomElement>
#include <QString>
#include <QVector>
#include <functional>

namespace testsupport {

// Reads `bytes` at `version` into a fresh object and gives what the object writes.
using StreamPass = std::function<QByteArray(const QByteArray &bytes, int version)>;

// Reads an element into a fresh object and gives what the object writes on a fresh element.
using XmlPass = std::function<QDomElement(const QDomElement &e)>;

// The pass of an object made by `make` (a pointer-like result), read by `read(object,
// stream)` and written by `write(object, stream)`.
template <class Make, class Read, class Write>
StreamPass streamPass(Make make, Read read, Write write)
{
    return [=](const QByteArray &bytes, int version) {
        auto object = make();
        readBytes(bytes, version, [&](QDataStream *s) { read(*object, s); });
        return writtenBytes(version, [&](QDataStream *s) { write(*object, s); });
    };
}

// The same in XML; the object writes on an element named `tag`.
template <class Make, class Read, class Write>
XmlPass xmlPass(const QString &tag, Make make, Read read, Write write)
{
    return [=](const QDomElement &e) {
        auto object = make();
        QDomElement in = e;
        read(*object, &in);
        return writtenXml(tag, [&](QDomElement *out) { write(*object, out); });
    };
}

// The writes of `passes` passes: the first over `bytes`, each next over what the one before
// wrote.
QVector<QByteArray> streamRounds(const StreamPass &pass, const QByteArray &bytes, int version,
                                 int passes);

// The same in XML, each write as canonicalXml() text.
QVector<QString> xmlRounds(const XmlPass &pass, const QDomElement &e, int passes);

// Calls `visit` with every prefix of `bytes`, from none of them to all.
void forEachPrefix(const QByteArray &bytes, const std::function<void(const QByteArray &)> &visit);

// Calls `visit` once for every attribute of the tree parsed from `xml`, each time with a copy
// of the tree that lacks that one attribute.
void forEachAttributeRemoved(const QByteArray &xml,
                             const std::function<void(QDomElement &)> &visit);

} // namespace testsupport

#endif
