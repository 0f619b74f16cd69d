/*
 * Saves and restores a trend group with its curves and points, as a binary stream or as XML
 * elements. The group handles its name and time axis, then hands each curve its part of the stream
 * or its own element, and the curve does likewise for its value axis and points. The stream has no
 * field tags, so each read must follow the order of the matching write exactly. Reading creates
 * curves through AddCurve, which gives them this group as parent.
 */
#include "widgets/mtrendgroup.h"

#include "widgets/mtrendpointreader.h"

#include "curve/mbasecurvepoint.h"

#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>

namespace {

// Counts travel in 16 bits; what does not fit is not written.
constexpr int maxCount = 32767;

// Clamps to the largest qint16: 40000 gives 32767, where a plain cast would turn negative and the
// reader's loop would not run.
int fitCount(qsizetype n)
{
    return n < maxCount ? int(n) : maxCount;
}

QDomElement appendChild(QDomElement &parent, const QString &tag)
{
    // The element comes from the parent's own document. QDomElement is a shared handle, so what
    // callers set on the returned copy lands in the tree.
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

MTrendCurve::MTrendCurve(MBaseCurveGroup *group) : MBaseCurve(group) {}

void MTrendCurve::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseCurve::WriteData(version, stream);
    QDataStream &s = *stream;
    s << qint8(valueAxis ? 1 : 0);
    if (valueAxis)
        valueAxis->WriteData(version, stream);
    // Null entries are dropped before counting, so the count written matches the point records
    // that follow.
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
    // The old axis goes even when the stream holds none; a new one must exist before its record
    // can be read into it.
    valueAxis.reset(hasAxis ? new MFloatAxis(this) : nullptr);
    if (valueAxis)
        valueAxis->ReadData(version, stream);
    ClearAllValue();
    qint16 n = 0;
    s >> n;
    // The status test stops the loop when the stream ends early, whatever the count promised. A
    // negative count reads no points.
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
    if (valueAxis) {
        QDomElement axis = appendChild(*element, valueAxis->TagName());
        valueAxis->WriteXml(&axis);
    }
    // Elements need no count, so the 16-bit limit of the stream form is not applied here.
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
    valueAxis.reset(axis.isNull() ? nullptr : new MFloatAxis(this));
    if (valueAxis)
        valueAxis->ReadXml(&axis);
    ClearAllValue();
    // When MTrendPointReader has taken the points during loading, this list is empty. Its addTo
    // must then run after this method, since the clearing above would discard points added
    // earlier.
    for (const QDomElement &e : childElements(*element, QStringLiteral("Point")))
        AddValue(new MBaseCurvePoint(MTrendPointReader::pointFromXml(e)));
}

MTrendGroup::MTrendGroup() = default;

MBaseCurve *MTrendGroup::AddCurve()
{
    auto *c = new MTrendCurve(this);
    curveList.append(c);
    return c;
}

MTrendCurve *MTrendGroup::TrendCurveAt(int index) const
{
    // The list holds base-class pointers; a curve of another class gives null here and is left out
    // by both write methods.
    return dynamic_cast<MTrendCurve *>(CurveAt(index));
}

void MTrendGroup::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    s << name;
    timeAxis.WriteData(version, stream);
    // Curves are gathered first because the count precedes them in the stream and must cover only
    // those written.
    QList<MTrendCurve *> curves;
    for (int i = 0; i < CurveNum(); ++i) {
        if (MTrendCurve *c = TrendCurveAt(i))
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
    timeAxis.ReadData(version, stream);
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
    QDomElement axis = appendChild(*element, timeAxis.TagName());
    timeAxis.WriteXml(&axis);
    for (int i = 0; i < CurveNum(); ++i) {
        if (MTrendCurve *c = TrendCurveAt(i)) {
            QDomElement e = appendChild(*element, c->TagName());
            c->WriteXml(&e);
        }
    }
}

void MTrendGroup::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    name = element->attribute(QStringLiteral("Name"));
    QDomElement axis = element->firstChildElement(timeAxis.TagName());
    timeAxis.ReadXml(&axis);
    Clear();
    // One curve is added per "Curve" element, even an empty one, in document order.
    // MTrendPointReader::addTo matches points to curves by that index, so skipping an element
    // would shift them.
    for (QDomElement e : childElements(*element, QStringLiteral("Curve")))
        AddCurve()->ReadXml(&e);
}
