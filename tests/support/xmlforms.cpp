/*
 * Converts between elements, bytes and text for tests that compare XML. Elements returned from a
 * local document stay usable because QDom nodes share ownership of their document.
 */
#include "xmlforms.h"

#include "datamodel/mxmldocument.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QMap>

namespace testsupport {

QDomElement writtenXml(const QString &tag, const std::function<void(QDomElement *)> &write)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(tag);
    doc.appendChild(e);
    write(&e);
    return e;
}

QDomElement parsedXml(const QByteArray &xml, QString *error)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    // After a failed parse the document has no root, so documentElement below gives the null
    // element that tells callers of the failure.
    if (!doc.setContent(xml, &message, &line, &column) && error)
        *error = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
    return doc.documentElement();
}

QByteArray elementText(const QDomElement &e)
{
    QDomDocument doc;
    // A deep import copies the element into the new document and leaves the caller's tree as it
    // was.
    doc.appendChild(doc.importNode(e, true));
    QByteArray bytes;
    return MXmlDocument::Save(doc, &bytes, nullptr) ? bytes : doc.toByteArray();
}

QString canonicalXml(const QDomElement &e)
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
        text += canonicalXml(c);
    // The nameless end mark is enough to show nesting; the result is for comparison, not for
    // parsing.
    return text + QLatin1String("</>");
}

} // namespace testsupport
