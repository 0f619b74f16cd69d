/*
 * Keeps the settings of a value axis and its data set together through construction, copying and
 * two forms of persistence. The XML side is driven by three tables that pair attribute names with
 * member pointers, so writing and reading share one list of names. The binary side has no names:
 * WriteData and ReadData must visit the same members in the same order. Both forms run the base
 * class first and the data type of the data set last; the records in the set are not written.
 */
#include "curve/mfloataxis.h"

#include "datamodel/mdataset.h"
#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

namespace {

// The braces fill value, color and enabled in the order MLimitLine declares them, so reordering
// that struct changes these defaults.
const MLimitLine upperLimitDefault{100.0, Qt::red, false};
const MLimitLine lowerLimitDefault{0.0, Qt::red, false};

// The XML attributes, in the order written: the limit lines' enabled flags, the other flags,
// the limit lines' colors, their values, then the range doubles.
struct LimitAttributes
{
    QString enabled;
    QString color;
    QString value;
    // A member pointer rather than an address, so one constant table serves whichever axis applies
    // it with `this->*`.
    MLimitLine MFloatAxis::*line;
};

// Each row ties three attribute names to one line; a wrong pairing would be written and read back
// consistently, and so show up only in the XML.
const LimitAttributes limitAttributes[] = {
    {QStringLiteral("BBLEnabled"), QStringLiteral("BBLColor"), QStringLiteral("BBL"),
     &MFloatAxis::bbl},
    {QStringLiteral("BLEnabled"), QStringLiteral("BLColor"), QStringLiteral("BL"), &MFloatAxis::bl},
    {QStringLiteral("TTLEnabled"), QStringLiteral("TTLColor"), QStringLiteral("TTL"),
     &MFloatAxis::ttl},
    {QStringLiteral("TLEnabled"), QStringLiteral("TLColor"), QStringLiteral("TL"), &MFloatAxis::tl},
};

struct FlagAttribute
{
    QString name;
    bool MFloatAxis::*member;
};

const FlagAttribute flagAttributes[] = {
    {QStringLiteral("MaxAdaptive"), &MFloatAxis::maxAdaptive},
    {QStringLiteral("MinAdaptive"), &MFloatAxis::minAdaptive},
    {QStringLiteral("ScaleAdaptive"), &MFloatAxis::scaleAdaptive},
    {QStringLiteral("ScaleAutoWholeNumber"), &MFloatAxis::scaleAutoWholeNumber},
};

struct DoubleAttribute
{
    QString name;
    double MFloatAxis::*member;
};

const DoubleAttribute doubleAttributes[] = {
    {QStringLiteral("MaxScale"), &MFloatAxis::maxScale},
    {QStringLiteral("MaxValue"), &MFloatAxis::maxValue},
    {QStringLiteral("MinScale"), &MFloatAxis::minScale},
    {QStringLiteral("MinValue"), &MFloatAxis::minValue},
};

} // namespace

MFloatAxis::MFloatAxis(MBaseCurve *curve) : MBaseAxis(curve), dataSet(new MDataSet)
{
    // The range doubles and flags have no initialisers in the class, so they hold indeterminate
    // values until this call.
    Init();
}

// The new axis gets its own empty set first and then fills it, so two axes never share, or delete,
// the same set.
MFloatAxis::MFloatAxis(const MFloatAxis &other) : MBaseAxis(other), dataSet(new MDataSet)
{
    copySettingsFrom(other);
    other.dataSet->CopyTo(dataSet, true);
}

MFloatAxis &MFloatAxis::operator=(const MFloatAxis &other)
{
    // Without this test a self-assignment would ask the data set to copy itself onto itself.
    if (this == &other)
        return *this;
    MBaseAxis::operator=(other);
    copySettingsFrom(other);
    // `dataSet` is a const pointer, so assignment refills the existing set instead of exchanging
    // it; pointers to this axis's set stay valid.
    other.dataSet->CopyTo(dataSet, true);
    return *this;
}

MFloatAxis::~MFloatAxis()
{
    delete dataSet;
}

// Shared by the copy constructor and the assignment, which are both written by hand: a setting
// added to the class is copied only if it is listed here. Base members and the data set are left
// to the callers.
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
    // Here `tl` comes before `ttl`, while the colors and values below put `ttl` first. ReadData
    // repeats both orders; changing one on one side only would swap the two upper lines without an
    // error.
    for (bool b : {bbl.enabled, bl.enabled, tl.enabled, ttl.enabled, maxAdaptive, minAdaptive,
                   scaleAdaptive, scaleAutoWholeNumber})
        writeBool(s, b);
    for (const MLimitLine *l : {&bbl, &bl, &ttl, &tl})
        writeColor(s, l->color);
    // Doubles pass through the stream operators, so writer and reader need the same floating-point
    // precision and byte order set on the stream.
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
    // The list holds addresses, so each flag read lands in its member; the order is that of the
    // flag list in WriteData.
    for (bool *b : {&bbl.enabled, &bl.enabled, &tl.enabled, &ttl.enabled, &maxAdaptive,
                    &minAdaptive, &scaleAdaptive, &scaleAutoWholeNumber})
        *b = readBool(s);
    for (MLimitLine *l : {&bbl, &bl, &ttl, &tl})
        l->color = readColor(s);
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
    for (const LimitAttributes &a : limitAttributes)
        setAttrInt(e, a.enabled, (this->*a.line).enabled);
    for (const FlagAttribute &a : flagAttributes)
        setAttrInt(e, a.name, this->*a.member);
    for (const LimitAttributes &a : limitAttributes)
        e.setAttribute(a.color, colorText((this->*a.line).color));
    for (const LimitAttributes &a : limitAttributes)
        e.setAttribute(a.value, (this->*a.line).value);
    for (const DoubleAttribute &a : doubleAttributes)
        e.setAttribute(a.name, this->*a.member);
    MDataType &type = dataSet->DataType();
    // `child` is a handle to the node already placed in the tree, so what the data type writes
    // through it appears under `element`. A second write to the same element appends another such
    // child, and ReadXml would still take the first.
    QDomElement child = appendChildElement(e, type.TagName());
    type.WriteXml(&child, true);
}

void MFloatAxis::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseAxis::ReadXml(element);
    const QDomElement &e = *element;
    // Attributes are found by name, so their order in the element does not matter. Each setting is
    // assigned whether or not its attribute exists, so earlier values do not survive a read.
    for (const LimitAttributes &a : limitAttributes) {
        MLimitLine &line = this->*a.line;
        line.enabled = attrBool(e, a.enabled);
        line.color = colorFromText(attrText(e, a.color));
        line.value = attrDouble(e, a.value);
    }
    for (const FlagAttribute &a : flagAttributes)
        this->*a.member = attrBool(e, a.name);
    for (const DoubleAttribute &a : doubleAttributes)
        this->*a.member = attrDouble(e, a.name);
    MDataType &type = dataSet->DataType();
    // A missing child gives a null node, which toElement turns into a null element; the one test
    // below covers that and a node that is no element.
    QDomElement child = e.namedItem(type.TagName()).toElement();
    if (!child.isNull())
        type.ReadXml(&child, true);
}
