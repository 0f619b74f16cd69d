/*
 * Keeps a color item's value as text and derives its colors from that text. Setters, both readers
 * and copying pass through one helper that stores the name and parses it, so the two stay in step.
 * Streams and XML carry the name and color type after the base part, and reading follows the same
 * order as writing.
 */
#include "decision/mcolordecisionitem.h"

#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

MColorDecisionItem::MColorDecisionItem(MBaseDecision *decision, bool complex)
    : MDecisionItem(decision, complex), colorType(1), order(-1), term(-1)
{
}

MColorDecisionItem::~MColorDecisionItem() = default;

void MColorDecisionItem::SetColor(const QString &name)
{
    setColorName(name);
    color = valueColor;
}

void MColorDecisionItem::SetColorValue(const QColor &c)
{
    // An invalid color gives an empty name, so GetValue() then yields empty text.
    setColorName(c.isValid() ? colorText(c) : QString());
    // Set after the name, this keeps the exact color given: a half-transparent red stays so here,
    // while its `#rrggbb` name and valueColor carry no alpha.
    color = c;
}

// Every change of the color name goes through here, so that the color it names is at hand.
void MColorDecisionItem::setColorName(const QString &name)
{
    colorName = name;
    valueColor = colorFromText(name);
}

QColor MColorDecisionItem::GetColor()
{
    return color;
}

int MColorDecisionItem::GetColorType()
{
    return colorType;
}

void MColorDecisionItem::SetColorType(int type)
{
    colorType = type;
}

int MColorDecisionItem::GetOrder()
{
    return order;
}

void MColorDecisionItem::SetOrder(int o)
{
    order = o;
}

int MColorDecisionItem::GetTerm()
{
    return term;
}

void MColorDecisionItem::SetTerm(int t)
{
    term = t;
}

QVariant MColorDecisionItem::GetValue()
{
    return QVariant(colorName);
}

char MColorDecisionItem::GetType()
{
    return 1;
}

QString MColorDecisionItem::GetExpDesc(bool withCondition)
{
    return MDecisionItem::GetExpDesc(withCondition) + QLatin1Char(',') + colorName;
}

void MColorDecisionItem::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MDecisionItem::WriteData(version, stream);
    *stream << colorName << quint8(colorType);
}

void MColorDecisionItem::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MDecisionItem::ReadData(version, stream);
    QString name;
    quint8 type = 0;
    *stream >> name >> type;
    SetColor(name);
    colorType = type;
}

void MColorDecisionItem::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MDecisionItem::WriteXml(element);
    element->setAttribute(QStringLiteral("Color"), colorName);
    setAttrInt(*element, QStringLiteral("ColorType"), colorType);
}

void MColorDecisionItem::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MDecisionItem::ReadXml(element);
    SetColor(attrText(*element, QStringLiteral("Color")));
    colorType = attrInt(*element, QStringLiteral("ColorType"));
}

QString MColorDecisionItem::TagName()
{
    return QStringLiteral("ColorDecisionItem");
}

void MColorDecisionItem::CopyTo(MDecisionItem *target)
{
    if (!target || target == this)
        return;
    MDecisionItem::CopyTo(target);
    // The base part is already copied here, so a target of another kind keeps it.
    auto *colorTarget = dynamic_cast<MColorDecisionItem *>(target);
    if (!colorTarget)
        return;
    // Parses the name again, so a color whose name does not render it exactly reaches the target
    // as the named color.
    colorTarget->SetColor(colorName);
    colorTarget->colorType = colorType;
}

MDecisionItem *MColorDecisionItem::Clone()
{
    auto *clone = new MColorDecisionItem(nullptr, false);
    CopyTo(clone);
    return clone;
}
