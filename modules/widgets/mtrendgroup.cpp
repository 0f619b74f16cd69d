/*
 * Saves and restores a trend, either as a binary stream or as XML. The group handles its name and
 * time axis, then lets each curve write or read its own part, and a curve does the same with its
 * value axis and points. The stream carries no tags or lengths, so each read must take the fields
 * in exactly the order and width in which the matching write put them. XML children are found by
 * tag instead. Reading drops the old curves or points before adding new ones.
 */
#include "widgets/mtrendgroup.h"

#include "widgets/mtrendpointreader_p.h"

#include "curve/mbasecurvepoint.h"

#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>
#include <utility>

namespace {

// Counts travel in 16 bits; what does not fit is not written.
constexpr int maxCount = 32767;

// A list of 40000 gives 32767. The stream writers loop up to this result and not to the list's
// size, so that the count and the records after it agree.
int fitCount(qsizetype n)
{
    return n < maxCount ? int(n) : maxCount;
}

// The returned element is a handle to the node now in the tree, so attributes and children added
// to it afterwards still end up under the parent.
QDomElement appendChild(QDomElement &parent, const QString &tag)
{
    QDomElement child = parent.ownerDocument().createElement(tag);
    parent.appendChild(child);
    return child;
}

QList<QDomElement> childElements(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    for (QDomElement c = parent.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        out.append(c);
    return out;
}

// The pointers are borrowed from the curve. Filtering comes before counting: a list of two points
// with a null between them is written with a count of 2.
QList<MBaseCurvePoint *> nonNullPoints(const MBaseCurve &c)
{
    QList<MBaseCurvePoint *> out;
    for (MBaseCurvePoint *p : c.valueList) {
        if (p)
            out.append(p);
    }
    return out;
}

} // namespace

namespace kelvora::widgets {

// The data of a curve beside the base's.
class TrendCurvePrivate
{
public:
    std::unique_ptr<MFloatAxis> valueAxis;
};

// The data of a group beside the base's.
class TrendGroupPrivate
{
public:
    // Held by value, so it exists as long as the group does and its stream record needs no
    // presence flag, unlike a curve's value axis.
    MTimeAxis timeAxis{nullptr};
};

} // namespace kelvora::widgets

MTrendCurve::MTrendCurve(MBaseCurveGroup *group)
    : MBaseCurve(group), d(std::make_unique<kelvora::widgets::TrendCurvePrivate>())
{
}

// Defined here because unique_ptr needs the complete TrendCurvePrivate to delete it.
MTrendCurve::~MTrendCurve() = default;

MFloatAxis *MTrendCurve::valueAxis()
{
    return d->valueAxis.get();
}

const MFloatAxis *MTrendCurve::valueAxis() const
{
    return d->valueAxis.get();
}

void MTrendCurve::setValueAxis(std::unique_ptr<MFloatAxis> axis)
{
    d->valueAxis = std::move(axis);
}

void MTrendCurve::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseCurve::WriteData(version, stream);
    QDataStream &s = *stream;
    s << qint8(d->valueAxis ? 1 : 0);
    if (d->valueAxis)
        d->valueAxis->WriteData(version, stream);
    const QList<MBaseCurvePoint *> points = nonNullPoints(*this);
    const int n = fitCount(points.size());
    s << qint16(n);
    for (int i = 0; i < n; ++i)
        s << points.at(i)->x << points.at(i)->y << qint8(points.at(i)->valid ? 1 : 0);
}

void MTrendCurve::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseCurve::ReadData(version, stream);
    QDataStream &s = *stream;
    qint8 hasAxis = 0;
    s >> hasAxis;
    // The old axis is deleted even when the stream has none, so pointers taken from valueAxis()
    // before the read must not be used afterwards.
    d->valueAxis.reset(hasAxis ? new MFloatAxis(this) : nullptr);
    if (d->valueAxis)
        d->valueAxis->ReadData(version, stream);
    ClearAllValue();
    qint16 n = 0;
    s >> n;
    // A zero or negative count adds nothing, and once a read has failed no further point is made,
    // however large the count was.
    for (int i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        auto *p = new MBaseCurvePoint;
        qint8 valid = 0;
        s >> p->x >> p->y >> valid;
        p->valid = valid != 0;
        AddValue(p);
    }
}

void MTrendCurve::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseCurve::WriteXml(element);
    if (d->valueAxis) {
        // ReadXml looks for the literal tag FloatAxis, so TagName() has to keep returning that.
        QDomElement axis = appendChild(*element, d->valueAxis->TagName());
        d->valueAxis->WriteXml(&axis);
    }
    for (const MBaseCurvePoint *p : nonNullPoints(*this)) {
        QDomElement e = appendChild(*element, QStringLiteral("Point"));
        e.setAttribute(QStringLiteral("X"), p->x);
        e.setAttribute(QStringLiteral("Y"), p->y);
        e.setAttribute(QStringLiteral("Valid"), p->valid ? 1 : 0);
    }
}

void MTrendCurve::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseCurve::ReadXml(element);
    QDomElement axis = element->firstChildElement(QStringLiteral("FloatAxis"));
    d->valueAxis.reset(axis.isNull() ? nullptr : new MFloatAxis(this));
    if (d->valueAxis)
        d->valueAxis->ReadXml(&axis);
    // This also drops points added earlier, so MTrendPointReader::addTo must run after this read,
    // not before it.
    ClearAllValue();
    for (const QDomElement &e : childElements(*element, QStringLiteral("Point")))
        AddValue(new MBaseCurvePoint(kelvora::widgets::pointFromXml(e)));
}

MTrendGroup::MTrendGroup() : d(std::make_unique<kelvora::widgets::TrendGroupPrivate>()) {}

MTrendGroup::~MTrendGroup() = default;

MTimeAxis &MTrendGroup::timeAxis()
{
    return d->timeAxis;
}

const MTimeAxis &MTrendGroup::timeAxis() const
{
    return d->timeAxis;
}

MBaseCurve *MTrendGroup::AddCurve()
{
    auto *c = new MTrendCurve(this);
    curveList.append(c);
    return c;
}

// The cast also gives null for a curve of another class, and both writers leave such curves out.
MTrendCurve *MTrendGroup::trendCurveAt(int index) const
{
    return dynamic_cast<MTrendCurve *>(CurveAt(index));
}

void MTrendGroup::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    s << name;
    d->timeAxis.WriteData(version, stream);
    // Gathered first because the count precedes the records: with three curves, one of them not an
    // MTrendCurve, the count must be 2.
    QList<MTrendCurve *> curves;
    for (int i = 0; i < CurveNum(); ++i) {
        if (MTrendCurve *c = trendCurveAt(i))
            curves.append(c);
    }
    const int n = fitCount(curves.size());
    s << qint16(n);
    for (int i = 0; i < n; ++i)
        curves.at(i)->WriteData(version, stream);
}

void MTrendGroup::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    s >> name;
    d->timeAxis.ReadData(version, stream);
    Clear();
    qint16 n = 0;
    s >> n;
    for (int i = 0; i < n && s.status() == QDataStream::Ok; ++i)
        AddCurve()->ReadData(version, stream);
}

void MTrendGroup::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseCurveGroup::WriteXml(element);
    element->setAttribute(QStringLiteral("Name"), name);
    QDomElement axis = appendChild(*element, d->timeAxis.TagName());
    d->timeAxis.WriteXml(&axis);
    // The 16-bit limit applies to the stream only; here no curve is dropped for being beyond it.
    for (int i = 0; i < CurveNum(); ++i) {
        if (MTrendCurve *c = trendCurveAt(i)) {
            QDomElement e = appendChild(*element, c->TagName());
            c->WriteXml(&e);
        }
    }
}

void MTrendGroup::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    // A missing attribute gives an empty name, which replaces the one the group had.
    name = element->attribute(QStringLiteral("Name"));
    QDomElement axis = element->firstChildElement(d->timeAxis.TagName());
    d->timeAxis.ReadXml(&axis);
    Clear();
    // Each Curve element must yield one curve, in document order, since MTrendPointReader::addTo
    // matches points to curves by that index.
    for (QDomElement e : childElements(*element, QStringLiteral("Curve")))
        AddCurve()->ReadXml(&e);
}
