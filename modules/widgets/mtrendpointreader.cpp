#include "widgets/mtrendpointreader.h"

#include "widgets/mtrendgroup.h"

MBaseCurvePoint MTrendPointReader::pointFromXml(const QDomElement &element)
{
    MBaseCurvePoint p;
    p.x = element.attribute(QStringLiteral("X")).toDouble();
    p.y = element.attribute(QStringLiteral("Y")).toDouble();
    p.valid = element.attribute(QStringLiteral("Valid")).toInt() != 0;
    return p;
}

MXmlDocument::ElementSink MTrendPointReader::sink()
{
    return [this](const QDomElement &element) { return take(element); };
}

// A point of a curve of the document's curve group. Curves come in document order: a new
// parent's index is found by walking on from the last curve, so the walks of a whole
// document pass each curve once.
bool MTrendPointReader::take(const QDomElement &element)
{
    const QString curveTag = QStringLiteral("Curve");
    const QDomElement curve = element.parentNode().toElement();
    const QDomElement group = curve.parentNode().toElement();
    if (element.tagName() != QLatin1String("Point") || curve.tagName() != curveTag ||
        group != element.ownerDocument().documentElement() ||
        group.tagName() != QLatin1String("CurveGroup"))
        return false;
    if (curve != m_curve) {
        QDomElement c = m_curve.isNull() ? group.firstChildElement(curveTag)
                                         : m_curve.nextSiblingElement(curveTag);
        for (m_points.append(QVector<MBaseCurvePoint>()); c != curve;
             c = c.nextSiblingElement(curveTag))
            m_points.append(QVector<MBaseCurvePoint>());
        m_curve = curve;
    }
    m_points.last().append(pointFromXml(element));
    return true;
}

void MTrendPointReader::addTo(const MTrendGroup &group) const
{
    for (int i = 0; i < m_points.size(); ++i) {
        MBaseCurve *curve = group.CurveAt(i);
        for (const MBaseCurvePoint &p : m_points.at(i)) {
            if (curve)
                curve->AddValue(new MBaseCurvePoint(p));
        }
    }
}
