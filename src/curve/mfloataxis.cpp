#include "curve/mfloataxis.h"

#include "datamodel/mdataset.h"
#include "datamodel/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::persist;

namespace {

const MLimitLine upperLimitDefault{100.0, Qt::red, false};
const MLimitLine lowerLimitDefault{0.0, Qt::red, false};

void writeLimitColor(QDataStream &s, const MLimitLine &l)
{
    s << l.color.name();
}

void readLimitColor(QDataStream &s, MLimitLine &l)
{
    QString name;
    s >> name;
    l.color = colorFromText(name);
}

} // namespace

MFloatAxis::MFloatAxis(MBaseCurve *curve) : MBaseAxis(curve), dataSet(new MDataSet)
{
    Init();
}

MFloatAxis::MFloatAxis(const MFloatAxis &other) : MBaseAxis(other), dataSet(new MDataSet)
{
    copySettingsFrom(other);
    other.dataSet->CopyTo(dataSet, true);
}

MFloatAxis &MFloatAxis::operator=(const MFloatAxis &other)
{
    if (this == &other)
        return *this;
    MBaseAxis::operator=(other);
    copySettingsFrom(other);
    other.dataSet->CopyTo(dataSet, true);
    return *this;
}

MFloatAxis::~MFloatAxis()
{
    delete dataSet;
}

void MFloatAxis::copySettingsFrom(const MFloatAxis &other)
{
    maxScale = other.maxScale;
    minScale = other.minScale;
    maxValue = other.maxValue;
    minValue = other.minValue;
    maxAdaptive = other.maxAdaptive;
    minAdaptive = other.minAdaptive;
    scaleAdaptive = other.scaleAdaptive;
    scaleAutoWholeNumber = other.scaleAutoWholeNumber;
    ttl = other.ttl;
    tl = other.tl;
    bl = other.bl;
    bbl = other.bbl;
}

void MFloatAxis::Init()
{
    maxScale = 100.0;
    minScale = 0.0;
    maxValue = 100.0;
    minValue = 0.0;
    maxAdaptive = false;
    minAdaptive = false;
    scaleAdaptive = false;
    scaleAutoWholeNumber = false;
    ttl = upperLimitDefault;
    tl = upperLimitDefault;
    bl = lowerLimitDefault;
    bbl = lowerLimitDefault;
}

bool MFloatAxis::RefreshMinMaxValue()
{
    return true;
}

QString MFloatAxis::TagName()
{
    return QStringLiteral("FloatAxis");
}

bool MFloatAxis::IsTimeType()
{
    return false;
}

void MFloatAxis::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseAxis::WriteData(version, stream);
    QDataStream &s = *stream;
    for (bool b : {bbl.enabled, bl.enabled, tl.enabled, ttl.enabled, maxAdaptive, minAdaptive,
                   scaleAdaptive, scaleAutoWholeNumber})
        writeBool(s, b);
    for (const MLimitLine *l : {&bbl, &bl, &ttl, &tl})
        writeLimitColor(s, *l);
    s << bbl.value << bl.value << ttl.value << tl.value;
    s << maxScale << maxValue << minScale << minValue;
    dataSet->DataType().WriteData(version, stream, true);
}

void MFloatAxis::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseAxis::ReadData(version, stream);
    QDataStream &s = *stream;
    for (bool *b : {&bbl.enabled, &bl.enabled, &tl.enabled, &ttl.enabled, &maxAdaptive,
                    &minAdaptive, &scaleAdaptive, &scaleAutoWholeNumber})
        *b = readBool(s);
    for (MLimitLine *l : {&bbl, &bl, &ttl, &tl})
        readLimitColor(s, *l);
    s >> bbl.value >> bl.value >> ttl.value >> tl.value;
    s >> maxScale >> maxValue >> minScale >> minValue;
    dataSet->DataType().ReadData(version, stream, true);
}

void MFloatAxis::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseAxis::WriteXml(element);
    QDomElement &e = *element;
    setAttrInt(e, QStringLiteral("BBLEnabled"), bbl.enabled);
    setAttrInt(e, QStringLiteral("BLEnabled"), bl.enabled);
    setAttrInt(e, QStringLiteral("TTLEnabled"), ttl.enabled);
    setAttrInt(e, QStringLiteral("TLEnabled"), tl.enabled);
    setAttrInt(e, QStringLiteral("MaxAdaptive"), maxAdaptive);
    setAttrInt(e, QStringLiteral("MinAdaptive"), minAdaptive);
    setAttrInt(e, QStringLiteral("ScaleAdaptive"), scaleAdaptive);
    setAttrInt(e, QStringLiteral("ScaleAutoWholeNumber"), scaleAutoWholeNumber);
    e.setAttribute(QStringLiteral("BBLColor"), bbl.color.name());
    e.setAttribute(QStringLiteral("BLColor"), bl.color.name());
    e.setAttribute(QStringLiteral("TTLColor"), ttl.color.name());
    e.setAttribute(QStringLiteral("TLColor"), tl.color.name());
    e.setAttribute(QStringLiteral("BBL"), bbl.value);
    e.setAttribute(QStringLiteral("BL"), bl.value);
    e.setAttribute(QStringLiteral("TTL"), ttl.value);
    e.setAttribute(QStringLiteral("TL"), tl.value);
    e.setAttribute(QStringLiteral("MaxScale"), maxScale);
    e.setAttribute(QStringLiteral("MaxValue"), maxValue);
    e.setAttribute(QStringLiteral("MinScale"), minScale);
    e.setAttribute(QStringLiteral("MinValue"), minValue);
    MDataType &type = dataSet->DataType();
    QDomElement child = appendChildElement(e, type.TagName());
    type.WriteXml(&child, true);
}

void MFloatAxis::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseAxis::ReadXml(element);
    const QDomElement &e = *element;
    bbl.enabled = attrBool(e, QStringLiteral("BBLEnabled"));
    bl.enabled = attrBool(e, QStringLiteral("BLEnabled"));
    ttl.enabled = attrBool(e, QStringLiteral("TTLEnabled"));
    tl.enabled = attrBool(e, QStringLiteral("TLEnabled"));
    maxAdaptive = attrBool(e, QStringLiteral("MaxAdaptive"));
    minAdaptive = attrBool(e, QStringLiteral("MinAdaptive"));
    scaleAdaptive = attrBool(e, QStringLiteral("ScaleAdaptive"));
    scaleAutoWholeNumber = attrBool(e, QStringLiteral("ScaleAutoWholeNumber"));
    bbl.color = colorFromText(attrText(e, QStringLiteral("BBLColor")));
    bl.color = colorFromText(attrText(e, QStringLiteral("BLColor")));
    ttl.color = colorFromText(attrText(e, QStringLiteral("TTLColor")));
    tl.color = colorFromText(attrText(e, QStringLiteral("TLColor")));
    bbl.value = attrDouble(e, QStringLiteral("BBL"));
    bl.value = attrDouble(e, QStringLiteral("BL"));
    ttl.value = attrDouble(e, QStringLiteral("TTL"));
    tl.value = attrDouble(e, QStringLiteral("TL"));
    maxScale = attrDouble(e, QStringLiteral("MaxScale"));
    maxValue = attrDouble(e, QStringLiteral("MaxValue"));
    minScale = attrDouble(e, QStringLiteral("MinScale"));
    minValue = attrDouble(e, QStringLiteral("MinValue"));
    MDataType &type = dataSet->DataType();
    QDomElement child = e.namedItem(type.TagName()).toElement();
    if (!child.isNull())
        type.ReadXml(&child, true);
}
