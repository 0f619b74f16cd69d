/*
 * Keeps one curve's settings together with the heap-allocated points it owns. Points enter through
 * AddValue() or by duplication from another curve, and leave through the two clearing methods or
 * the destructor. Copying duplicates each point, so no two curves delete the same one. Saving and
 * loading cover the settings alone and leave the point list as it is.
 */
#include "curve/mbasecurve.h"

#include "curve/mbasecurvepoint.h"
#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

MBaseCurve::MBaseCurve(MBaseCurveGroup *group) : group(group)
{
    Init();
}

MBaseCurve::MBaseCurve(const MBaseCurve &other)
    : MObject(other), name(other.name), interval(other.interval), pointStyle(other.pointStyle),
      pointSize(other.pointSize), lineColor(other.lineColor), focusColor(other.focusColor),
      group(other.group), index(other.index)
{
    copyPointsFrom(other);
}

MBaseCurve &MBaseCurve::operator=(const MBaseCurve &other)
{
    // Without this check, self-assignment would delete the points before they could be duplicated.
    if (this == &other)
        return *this;
    name = other.name;
    interval = other.interval;
    pointStyle = other.pointStyle;
    pointSize = other.pointSize;
    lineColor = other.lineColor;
    focusColor = other.focusColor;
    group = other.group;
    index = other.index;
    // The old points must go first, because copyPointsFrom() appends to whatever the list holds.
    ClearAllValue();
    copyPointsFrom(other);
    return *this;
}

MBaseCurve::~MBaseCurve()
{
    ClearAllValue();
}

void MBaseCurve::copyPointsFrom(const MBaseCurve &other)
{
    // Null entries are copied as null, so each point keeps its position in the copy.
    for (const MBaseCurvePoint *p : other.valueList)
        valueList.append(p ? new MBaseCurvePoint(*p) : nullptr);
}

void MBaseCurve::Init()
{
    interval = 5;
    pointStyle = 0;
    pointSize = 12;
    index = -1;
    lineColor = Qt::red;
    focusColor = Qt::blue;
    name = QStringLiteral("default curve");
}

void MBaseCurve::AddValue(MBaseCurvePoint *point)
{
    if (point)
        valueList.append(point);
}

int MBaseCurve::ValueNum() const
{
    return int(valueList.size());
}

MBaseCurvePoint *MBaseCurve::ValueAt(int index) const
{
    return index >= 0 && index < valueList.size() ? valueList.at(index) : nullptr;
}

void MBaseCurve::ClearAllValue()
{
    qDeleteAll(valueList);
    valueList.clear();
}

void MBaseCurve::ClearInvalidValue()
{
    int i = 0;
    // The index advances only when an entry stays, since removal moves the next entry into the
    // same position. With valid, invalid, null, valid, the entry at 1 is deleted, the null moves
    // to 1 and is kept, and three entries remain.
    while (i < valueList.size()) {
        MBaseCurvePoint *p = valueList.at(i);
        if (p && !p->valid) {
            delete p;
            valueList.removeAt(i);
        } else {
            ++i;
        }
    }
}

QString MBaseCurve::TagName()
{
    return QStringLiteral("Curve");
}

void MBaseCurve::WriteData(int, QDataStream *stream)
{
    if (!stream)
        return;
    // The fields have no tags, so their order and widths must match ReadData().
    QDataStream &s = *stream;
    s << name;
    writeInt8(s, pointStyle);
    writeInt16(s, pointSize);
    writeInt16(s, interval);
    writeColor(s, lineColor);
    writeColor(s, focusColor);
}

void MBaseCurve::ReadData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    s >> name;
    // The style is sign-extended and the two sizes below are not: a style of 200 returns as -56, a
    // point size of -1 as 65535.
    pointStyle = readInt8(s);
    pointSize = readUInt16(s);
    interval = readUInt16(s);
    lineColor = readColor(s);
    focusColor = readColor(s);
}

void MBaseCurve::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    QDomElement &e = *element;
    e.setAttribute(QStringLiteral("Name"), name);
    setAttrInt(e, QStringLiteral("PointStyle"), pointStyle);
    setAttrInt(e, QStringLiteral("PointSize"), pointSize);
    setAttrInt(e, QStringLiteral("Interval"), interval);
    e.setAttribute(QStringLiteral("LineColor"), colorText(lineColor));
    e.setAttribute(QStringLiteral("FocusColor"), colorText(focusColor));
    e.setTagName(TagName());
}

void MBaseCurve::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    name = attrText(e, QStringLiteral("Name"));
    pointStyle = attrInt(e, QStringLiteral("PointStyle"));
    pointSize = attrInt(e, QStringLiteral("PointSize"));
    interval = attrInt(e, QStringLiteral("Interval"));
    lineColor = colorFromText(attrText(e, QStringLiteral("LineColor")));
    focusColor = colorFromText(attrText(e, QStringLiteral("FocusColor")));
}
