/*
 * Resets an axis's display settings and carries them to and from a binary stream or an XML
 * element. The constructor stores the curve pointer and leaves the defaults to Init(), which can
 * also be called later. The stream form has no field tags, so reading depends on the order of
 * writing, while the XML form finds each setting by attribute name.
 */
#include "curve/mbaseaxis.h"

#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

MBaseAxis::MBaseAxis(MBaseCurve *curve) : curve(curve)
{
    Init();
}

MBaseAxis::~MBaseAxis() = default;

void MBaseAxis::Init()
{
    gapNum = 10;
    color = Qt::red;
    unitName = QStringLiteral("defaultunit");
    font.setPointSize(12);
}

QColor &MBaseAxis::GetColor()
{
    return color;
}

QFont &MBaseAxis::GetFont()
{
    return font;
}

QString &MBaseAxis::GetUnitName()
{
    return unitName;
}

int &MBaseAxis::GetGapNum()
{
    return gapNum;
}

QString MBaseAxis::TagName()
{
    return QStringLiteral("Axis");
}

void MBaseAxis::WriteData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    writeInt8(s, gapNum);
    writeColor(s, color);
    s << unitName << fontText(font);
}

void MBaseAxis::ReadData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    // Read unsigned, so a gap number of 300 comes back as 44 and -1 as 255.
    gapNum = readUInt8(s);
    color = readColor(s);
    QString text;
    s >> unitName >> text;
    fontFromText(font, text);
}

void MBaseAxis::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    QDomElement &e = *element;
    setAttrInt(e, QStringLiteral("GapNum"), gapNum);
    e.setAttribute(QStringLiteral("Color"), colorText(color));
    e.setAttribute(QStringLiteral("UnitName"), unitName);
    e.setAttribute(QStringLiteral("Font"), fontText(font));
    // TagName() is virtual, so a derived axis that overrides it names the element here.
    e.setTagName(TagName());
}

void MBaseAxis::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    gapNum = attrInt(e, QStringLiteral("GapNum"));
    color = colorFromText(attrText(e, QStringLiteral("Color")));
    unitName = attrText(e, QStringLiteral("UnitName"));
    fontFromText(font, attrText(e, QStringLiteral("Font")));
}
