/*
 * Parses XML into element trees, checks two trees against each other and writes a tree out as
 * text. The comparison walks both trees in step from the root and stops at the first difference,
 * with a path that says where it lies. Attributes go through a map sorted by name on both routes,
 * so QDom's own attribute order does not show in a result.
 */
#include "xmlcompare.h"

#include "xmlforms.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QMap>

namespace testsupport {

QDomElement parseElement(const QString &xml)
{
    QString error;
    const QDomElement e = parsedXml(xml.toUtf8(), &error);
    // ADD_FAILURE marks the test as failed without returning, so the caller still gets the null
    // element.
    if (e.isNull())
        ADD_FAILURE() << "bad XML at " << error.toStdString();
    return e;
}

static QMap<QString, QString> attributesOf(const QDomElement &e)
{
    QMap<QString, QString> result;
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        result.insert(a.name(), a.value());
    }
    return result;
}

static QString describe(const QMap<QString, QString> &attrs)
{
    QString s;
    for (auto it = attrs.cbegin(); it != attrs.cend(); ++it)
        s += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value());
    return s;
}

static ::testing::AssertionResult compare(const QDomElement &e, const QDomElement &a,
                                          const QString &path)
{
    // The path grows by tag and child index: the first child b of root a is reported as "/a[0]/b".
    const QString here = path + QLatin1Char('/') + e.tagName();
    if (e.tagName() != a.tagName())
        return ::testing::AssertionFailure()
               << here.toStdString() << ": tag is " << a.tagName().toStdString();
    const auto ea = attributesOf(e);
    const auto aa = attributesOf(a);
    if (ea != aa)
        return ::testing::AssertionFailure()
               << here.toStdString()
               << ": attributes differ\n  expected:" << describe(ea).toStdString()
               << "\n  actual:  " << describe(aa).toStdString();
    QDomElement ec = e.firstChildElement();
    QDomElement ac = a.firstChildElement();
    int index = 0;
    for (; !ec.isNull() && !ac.isNull();
         ec = ec.nextSiblingElement(), ac = ac.nextSiblingElement(), ++index) {
        auto r = compare(ec, ac, here + QStringLiteral("[%1]").arg(index));
        if (!r)
            return r;
    }
    // The loop ends when either side runs out, so an element left on one side means unequal
    // counts. With three children expected and two present, index is 2, the first child without a
    // partner.
    if (!ec.isNull() || !ac.isNull())
        return ::testing::AssertionFailure()
               << here.toStdString() << ": child count differs at child " << index;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameTree(const QDomElement &expected, const QDomElement &actual)
{
    if (actual.isNull())
        return ::testing::AssertionFailure() << "actual element is null";
    return compare(expected, actual, QString());
}

::testing::AssertionResult sameTree(const QString &expectedXml, const QDomElement &actual)
{
    return sameTree(parseElement(expectedXml), actual);
}

static void outline(const QDomNode &node, int depth, QString &out)
{
    // The name and value go in through one two-argument arg call, so a "%3" inside a node name is
    // not taken for a placeholder.
    out += QString(2 * depth, QLatin1Char(' ')) +
           QStringLiteral("%1 %2 [%3]").arg(node.nodeType()).arg(node.nodeName(), node.nodeValue());
    if (node.isElement())
        out += describe(attributesOf(node.toElement()));
    out += QLatin1Char('\n');
    for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
        outline(c, depth + 1, out);
}

QString nodeOutline(const QDomNode &node)
{
    QString out;
    outline(node, 0, out);
    return out;
}

} // namespace testsupport
