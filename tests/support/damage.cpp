/*
 * Runs reader and writer passes over repeated or damaged input. The two round functions feed each
 * pass what the pass before wrote and keep every write in order, so equal neighbours show a
 * settled record. The two visitors make the damage: byte prefixes of a stream, and copies of an
 * XML tree short of one attribute.
 */
#include "damage.h"

#include <QDomNamedNodeMap>

namespace testsupport {

namespace {

// Every element of the tree, depth first.
QVector<QDomElement> elementsOf(const QDomElement &root)
{
    QVector<QDomElement> all{root};
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        all += elementsOf(c);
    return all;
}

} // namespace

QVector<QByteArray> streamRounds(const StreamPass &pass, const QByteArray &bytes, int version,
                                 int passes)
{
    QVector<QByteArray> writes;
    QByteArray input = bytes;
    for (int i = 0; i < passes; ++i) {
        input = pass(input, version);
        writes.append(input);
    }
    return writes;
}

QVector<QString> xmlRounds(const XmlPass &pass, const QDomElement &e, int passes)
{
    QVector<QString> writes;
    QDomElement input = e;
    for (int i = 0; i < passes; ++i) {
        // The next pass reads the element itself, not its canonical text.
        input = pass(input);
        writes.append(canonicalXml(input));
    }
    return writes;
}

void forEachPrefix(const QByteArray &bytes, const std::function<void(const QByteArray &)> &visit)
{
    // The bound is inclusive: three bytes give four calls, with lengths 0 to 3.
    for (int n = 0; n <= bytes.size(); ++n)
        visit(bytes.left(n));
}

void forEachAttributeRemoved(const QByteArray &xml, const std::function<void(QDomElement &)> &visit)
{
    const QDomElement original = parsedXml(xml);
    if (original.isNull())
        return;
    const int elements = int(elementsOf(original).size());
    for (int i = 0; i < elements; ++i) {
        const int attributes = elementsOf(original).at(i).attributes().count();
        for (int a = 0; a < attributes; ++a) {
            // QDomElement is a shared handle, so only a deep clone keeps the removal out of the
            // original. The depth-first order is the same in both trees, so index i finds the
            // matching element.
            QDomElement copy = original.cloneNode(true).toElement();
            QDomElement target = elementsOf(copy).at(i);
            target.removeAttribute(target.attributes().item(a).nodeName());
            visit(copy);
        }
    }
}

} // namespace testsupport
