#include "internal/xmlattributes_p.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

namespace kelvora::internal {

QString unknownAttributes(const QDomElement &element, const QStringList &known)
{
    QStringList unknown;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        if (!known.contains(name))
            unknown.append(QStringLiteral("'%1'").arg(name));
    }
    unknown.sort();
    if (unknown.isEmpty())
        return QString();
    return QStringLiteral("unknown attribute%1 %2")
        .arg(unknown.size() > 1 ? QStringLiteral("s") : QString(),
             unknown.join(QStringLiteral(", ")));
}

namespace {

// The offset in `text` of column `column` (from 0) of line `line` (from 1).
int offsetOf(const QString &text, qint64 line, qint64 column)
{
    int at = 0;
    for (qint64 l = 1; l < line && at >= 0; ++l) {
        at = int(text.indexOf(QLatin1Char('\n'), at));
        at = at < 0 ? -1 : at + 1;
    }
    return at < 0 ? int(text.size()) : at + int(column);
}

} // namespace

qint64 elementLine(const QByteArray &bytes, int ordinal)
{
    // The reader gives the place where the start tag ends; no '<' can stand inside a start
    // tag but the first.
    const QString text = QString::fromUtf8(bytes);
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int seen = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement || depth++ > 1 || ++seen != ordinal)
            continue;
        const int end = offsetOf(text, reader.lineNumber(), reader.columnNumber());
        const int start = int(text.lastIndexOf(QLatin1Char('<'), std::max(end - 1, 0)));
        return reader.lineNumber() - text.mid(start, end - start).count(QLatin1Char('\n'));
    }
    return 0;
}

QString numberText(double x)
{
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

AttributeText::AttributeText(const QDomElement &element, ProblemText problemText)
    : element(element), problemText(std::move(problemText))
{
}

QString AttributeText::text(const char *attribute, bool required)
{
    const QString name = QLatin1String(attribute);
    if (element.hasAttribute(name))
        return element.attribute(name);
    if (required)
        report(attribute, QStringLiteral("is missing"));
    return QString();
}

void AttributeText::report(const char *attribute, const QString &what)
{
    if (firstProblem.isEmpty())
        firstProblem = problemText(QStringLiteral("%1 %2").arg(QLatin1String(attribute), what));
}

bool AttributeText::toDouble(const char *attribute, bool required, double *value)
{
    const QString t = text(attribute, required);
    bool ok = false;
    *value = t.toDouble(&ok);
    if (!ok && !t.isNull())
        report(attribute, QStringLiteral("'%1' is not a number").arg(t));
    return ok;
}

bool AttributeText::toInt(const char *attribute, bool required, int *value)
{
    const QString t = text(attribute, required);
    bool ok = false;
    *value = t.toInt(&ok);
    if (!ok && !t.isNull())
        report(attribute, QStringLiteral("'%1' is not an integer").arg(t));
    return ok;
}

bool AttributeText::toLongLong(const char *attribute, bool required, qint64 *value,
                               const QString &notRead)
{
    const QString t = text(attribute, required);
    bool ok = false;
    *value = t.toLongLong(&ok);
    if (!ok && !t.isNull())
        report(attribute, QStringLiteral("'%1' %2").arg(t, notRead));
    return ok;
}

bool AttributeText::toFlag(const char *attribute, bool required, bool *value)
{
    const QString t = text(attribute, required);
    if (t.isNull())
        return false;
    const bool ok = t == QLatin1String("0") || t == QLatin1String("1");
    *value = t == QLatin1String("1");
    if (!ok)
        report(attribute, QStringLiteral("'%1' is neither 0 nor 1").arg(t));
    return ok;
}

} // namespace kelvora::internal
