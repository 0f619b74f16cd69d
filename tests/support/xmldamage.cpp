/*
 * Damages a parsed tree one attribute at a time. Positions are counted on the original and looked
 * up again in each copy, which works because a clone has the same elements in the same depth-first
 * order.
 */
#include "xmldamage.h"

#include "xmlcompare.h"

#include <QDomNamedNodeMap>
#include <QVector>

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

void forEachAttributeRemoved(const char *xml, const std::function<void(QDomElement &)> &visit)
{
    const QDomElement original = parseElement(QString::fromUtf8(xml));
    const int elements = elementsOf(original).size();
    for (int i = 0; i < elements; ++i) {
        const int attributes = elementsOf(original).at(i).attributes().count();
        for (int a = 0; a < attributes; ++a) {
            // The clone is deep, so a removal, or a change made by visit, does not carry over to
            // the next round.
            QDomElement copy = original.cloneNode(true).toElement();
            QDomElement target = elementsOf(copy).at(i);
            target.removeAttribute(target.attributes().item(a).nodeName());
            visit(copy);
        }
    }
}

} // namespace testsupport
