#ifndef KELVORA_INTERNAL_XMLATTRIBUTES_P_H
#define KELVORA_INTERNAL_XMLATTRIBUTES_P_H

// Reading the attributes of the stored XML definitions that refuse what they do not know (the
// alarm sets, the Modbus maps): which attributes are unknown, where an element starts, and a
// reader that keeps the first problem of an element. Not part of the public interface.

#include <QDomElement>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvora::internal {

// The attributes of `element` that are none of `known`, sorted and quoted, after "unknown
// attribute" or "unknown attributes"; an empty text when there are none. A misspelt attribute
// would otherwise leave its setting at the default unnoticed.
QString unknownAttributes(const QDomElement &element, const QStringList &known);

// The line (from 1) on which the root element of `bytes` (`ordinal` 0), or its child element
// `ordinal` counts from 1, starts; 0 when there is no such element or `bytes` is not XML up to
// it. A start tag may span lines, and CRLF counts as one line end.
qint64 elementLine(const QByteArray &bytes, int ordinal);

// The shortest text that reads back as exactly `x` ('g' form, C locale).
QString numberText(double x);

// Reads attributes of one element and keeps the first problem among them, as the element's
// owner words it: `problemText` turns "Attribute what" into the full message (so that it may
// name the object being read). The element must outlive the reader.
class AttributeText
{
public:
    using ProblemText = std::function<QString(const QString &what)>;

    AttributeText(const QDomElement &element, ProblemText problemText);

    // The attribute's text; a null string when it is absent, and then the problem "is missing"
    // when `required`.
    QString text(const char *attribute, bool required);
    // Keeps "`attribute` `what`" as the problem unless there is one already.
    void report(const char *attribute, const QString &what);
    // The first problem reported; an empty text when there was none.
    QString problem() const { return firstProblem; }

    // The attribute as a number into `value`: true when it is present and reads as one;
    // otherwise false, with the problem "'text' `notRead`" when it is present.
    bool toDouble(const char *attribute, bool required, double *value);
    bool toInt(const char *attribute, bool required, int *value);
    bool toLongLong(const char *attribute, bool required, qint64 *value, const QString &notRead);
    // The attribute as a flag written 0 or 1.
    bool toFlag(const char *attribute, bool required, bool *value);

private:
    const QDomElement &element;
    ProblemText problemText;
    QString firstProblem;
};

// AttributeText that hands what it reads to the setters of `target`: an absent or malformed
// attribute leaves the target's setting as it was.
template <typename Target> class AttributeReader : public AttributeText
{
public:
    AttributeReader(const QDomElement &element, Target &target,
                    QString (*problemText)(const Target &target, const QString &what))
        : AttributeText(element, [&target, problemText](
                                     const QString &what) { return problemText(target, what); }),
          target(target)
    {
    }

    void readDouble(const char *attribute, void (Target::*set)(double), bool required)
    {
        double value = 0.0;
        if (toDouble(attribute, required, &value))
            (target.*set)(value);
    }

    void readInt(const char *attribute, void (Target::*set)(int), bool required)
    {
        int value = 0;
        if (toInt(attribute, required, &value))
            (target.*set)(value);
    }

    // An optional duration in whole milliseconds.
    void readDelay(const char *attribute, void (Target::*set)(qint64))
    {
        qint64 value = 0;
        if (toLongLong(attribute, false, &value, QStringLiteral("is not a whole number of ms")))
            (target.*set)(value);
    }

    // An optional flag written 0 or 1.
    void readBool(const char *attribute, void (Target::*set)(bool))
    {
        bool value = false;
        if (toFlag(attribute, false, &value))
            (target.*set)(value);
    }

    // An enumerator by its name through `fromName`; a name it does not know is the problem
    // "'text' `unknown`".
    template <typename Enum>
    void readEnum(const char *attribute, bool (*fromName)(const QString &, Enum *),
                  void (Target::*set)(Enum), bool required,
                  const QString &unknown = QStringLiteral("is unknown"))
    {
        const QString t = text(attribute, required);
        Enum value{};
        if (t.isNull())
            return;
        if (fromName(t, &value))
            (target.*set)(value);
        else
            report(attribute, QStringLiteral("'%1' %2").arg(t, unknown));
    }

private:
    Target &target;
};

} // namespace kelvora::internal

#endif
