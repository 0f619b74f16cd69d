/*
 * Saves and restores a trend as a binary stream or as XML, and can collect the points of an XML
 * trend while its document loads. The group handles its own fields, then passes the stream or a
 * child element on to its curves, which do the same for their axis and points. The stream carries
 * no tags, so reading and writing must keep the same field order. Collected points need three
 * steps in order: load with the sink, let the group read the document, then call addTo, because
 * reading clears the curves.
 */
#include "trendgroup.h"

#include "curve/mbasecurvepoint.h"

#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>

namespace {

// Counts travel in 16 bits; what does not fit is not written.
constexpr int maxCount = 32767;

// The writers use the result both as the stored count and as the loop bound, so the two agree: for
// 40000 points, 32767 is stored and the first 32767 follow.
int fitCount(qsizetype n)
{
    return n < maxCount ? int(n) : maxCount;
}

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

TrendCurve::TrendCurve(MBaseCurveGroup *group) : MBaseCurve(group) {}

void TrendCurve::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseCurve::WriteData(version, stream);
    QDataStream &s = *stream;
    s << qint8(valueAxis ? 1 : 0);
    if (valueAxis)
        valueAxis->WriteData(version, stream);
    const QList<MBaseCurvePoint *> points = nonNullPoints(*this);
    const int n = fitCount(points.size());
    s << qint16(n);
    for (int i = 0; i < n; ++i)
        s << points.at(i)->x << points.at(i)->y << qint8(points.at(i)->valid ? 1 : 0);
}

void TrendCurve::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseCurve::ReadData(version, stream);
    QDataStream &s = *stream;
    qint8 hasAxis = 0;
    s >> hasAxis;
    // The reset deletes an axis left from before, so a curve read again from a record without one
    // ends up with none.
    valueAxis.reset(hasAxis ? new MFloatAxis(this) : nullptr);
    if (valueAxis)
        valueAxis->ReadData(version, stream);
    ClearAllValue();
    qint16 n = 0;
    s >> n;
    // A negative count runs no turns, and a failed stream ends the loop before the stored count is
    // reached.
    for (int i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        auto *p = new MBaseCurvePoint;
        qint8 valid = 0;
        s >> p->x >> p->y >> valid;
        p->valid = valid != 0;
        AddValue(p);
    }
}

void TrendCurve::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseCurve::WriteXml(element);
    if (valueAxis) {
        QDomElement axis = appendChild(*element, valueAxis->TagName());
        valueAxis->WriteXml(&axis);
    }
    for (const MBaseCurvePoint *p : nonNullPoints(*this)) {
        QDomElement e = appendChild(*element, QStringLiteral("Point"));
        e.setAttribute(QStringLiteral("X"), p->x);
        e.setAttribute(QStringLiteral("Y"), p->y);
        e.setAttribute(QStringLiteral("Valid"), p->valid ? 1 : 0);
    }
}

void TrendCurve::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseCurve::ReadXml(element);
    // There may be no axis yet to ask for its TagName, so the tag is spelled out; it has to match
    // what WriteXml gets from TagName.
    QDomElement axis = element->firstChildElement(QStringLiteral("FloatAxis"));
    valueAxis.reset(axis.isNull() ? nullptr : new MFloatAxis(this));
    if (valueAxis)
        valueAxis->ReadXml(&axis);
    // When the sink has taken the points, the loop below finds none and the curve stays empty
    // until addTo.
    ClearAllValue();
    for (const QDomElement &e : childElements(*element, QStringLiteral("Point")))
        AddValue(new MBaseCurvePoint(pointFromXml(e)));
}

// A missing or unreadable attribute gives 0, so a point without Valid is read as not valid.
MBaseCurvePoint pointFromXml(const QDomElement &element)
{
    MBaseCurvePoint p;
    p.x = element.attribute(QStringLiteral("X")).toDouble();
    p.y = element.attribute(QStringLiteral("Y")).toDouble();
    p.valid = element.attribute(QStringLiteral("Valid")).toInt() != 0;
    return p;
}

MXmlDocument::ElementSink TrendPointReader::sink()
{
    return [this](const QDomElement &element) { return take(element); };
}

// A point of a curve of the document's curve group. Curves come in document order: a new
// parent's index is found by walking on from the last curve, so the walks of a whole
// document pass each curve once.
bool TrendPointReader::take(const QDomElement &element)
{
    const QString curveTag = QStringLiteral("Curve");
    const QDomElement curve = element.parentNode().toElement();
    const QDomElement group = curve.parentNode().toElement();
    if (element.tagName() != QLatin1String("Point") || curve.tagName() != curveTag ||
        group != element.ownerDocument().documentElement() ||
        group.tagName() != QLatin1String("CurveGroup"))
        return false;
    // The comparison is by node, not by content, so two curves with equal attributes stay apart.
    if (curve != m_curve) {
        QDomElement c = m_curve.isNull() ? group.firstChildElement(curveTag)
                                         : m_curve.nextSiblingElement(curveTag);
        // Adds one list per curve passed, including curves without points. If the last point was
        // in curve 0 and this one is in curve 3, the first append makes the list for 1 and the
        // loop those for 2 and 3, so the last list is the current curve's.
        for (m_points.append(QVector<MBaseCurvePoint>()); c != curve;
             c = c.nextSiblingElement(curveTag))
            m_points.append(QVector<MBaseCurvePoint>());
        m_curve = curve;
    }
    m_points.last().append(pointFromXml(element));
    return true;
}

// The points are copied, so a second call would add them again.
void TrendPointReader::addTo(const TrendGroup &group) const
{
    for (int i = 0; i < m_points.size(); ++i) {
        MBaseCurve *curve = group.CurveAt(i);
        for (const MBaseCurvePoint &p : m_points.at(i)) {
            if (curve)
                curve->AddValue(new MBaseCurvePoint(p));
        }
    }
}

TrendGroup::TrendGroup() = default;

MBaseCurve *TrendGroup::AddCurve()
{
    auto *c = new TrendCurve(this);
    curveList.append(c);
    return c;
}

// A null or a curve of another class gives null, which the writers skip.
TrendCurve *TrendGroup::TrendCurveAt(int index) const
{
    return dynamic_cast<TrendCurve *>(CurveAt(index));
}

void TrendGroup::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    s << name;
    timeAxis.WriteData(version, stream);
    // Curves are gathered first because their count precedes them in the stream and must leave out
    // the skipped ones.
    QList<TrendCurve *> curves;
    for (int i = 0; i < CurveNum(); ++i) {
        if (TrendCurve *c = TrendCurveAt(i))
            curves.append(c);
    }
    const int n = fitCount(curves.size());
    s << qint16(n);
    for (int i = 0; i < n; ++i)
        curves.at(i)->WriteData(version, stream);
}

void TrendGroup::ReadData(int version, QDataStream *stream)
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

void TrendGroup::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseCurveGroup::WriteXml(element);
    element->setAttribute(QStringLiteral("Name"), name);
    QDomElement axis = appendChild(*element, timeAxis.TagName());
    timeAxis.WriteXml(&axis);
    for (int i = 0; i < CurveNum(); ++i) {
        if (TrendCurve *c = TrendCurveAt(i)) {
            QDomElement e = appendChild(*element, c->TagName());
            c->WriteXml(&e);
        }
    }
}

void TrendGroup::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    name = element->attribute(QStringLiteral("Name"));
    QDomElement axis = element->firstChildElement(timeAxis.TagName());
    timeAxis.ReadXml(&axis);
    // Old curves go first so that the i-th "Curve" element becomes curve i, the match addTo relies
    // on.
    Clear();
    for (QDomElement e : childElements(*element, QStringLiteral("Curve")))
        AddCurve()->ReadXml(&e);
}
