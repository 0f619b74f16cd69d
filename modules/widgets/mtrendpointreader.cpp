#include "widgets/mtrendpointreader.h"

#include "widgets/mtrendgroup.h"
#include "widgets/mtrendpointreader_p.h"

#include <QVector>

namespace kelvora::widgets {

MBaseCurvePoint pointFromXml(const QDomElement &element)
{
    MBaseCurvePoint p;
    p.x = element.attribute(QStringLiteral("X")).toDouble();
    p.y = element.attribute(QStringLiteral("Y")).toDouble();
    p.valid = element.attribute(QStringLiteral("Valid")).toInt() != 0;
    return p;
}

// The points taken so far.
class TrendPointReaderPrivate
{
public:
    bool take(const QDomElement &element);

    QVector<QVector<MBaseCurvePoint>> points; // by the index of their "Curve" element
    QDomElement curve;                        // the element of the last point taken
};

// A point of a curve of the document's curve group. Curves come in document order: a new
// parent's index is found by walking on from the last curve, so the walks of a whole
// document pass each curve once.
bool TrendPointReaderPrivate::take(const QDomElement &element)
{
    const QString curveTag = QStringLiteral("Curve");
    const QDomElement parent = element.parentNode().toElement();
    const QDomElement group = parent.parentNode().toElement();
    if (element.tagName() != QLatin1String("Point") || parent.tagName() != curveTag ||
        group != element.ownerDocument().documentElement() ||
        group.tagName() != QLatin1String("CurveGroup"))
        return false;
    if (parent != curve) {
        QDomElement c =
            curve.isNull() ? group.firstChildElement(curveTag) : curve.nextSiblingElement(curveTag);
        for (points.append(QVector<MBaseCurvePoint>()); c != parent;
             c = c.nextSiblingElement(curveTag))
            points.append(QVector<MBaseCurvePoint>());
        curve = parent;
    }
    points.last().append(pointFromXml(element));
    return true;
}

} // namespace kelvora::widgets

MTrendPointReader::MTrendPointReader()
    : d(std::make_unique<kelvora::widgets::TrendPointReaderPrivate>())
{
}

MTrendPointReader::~MTrendPointReader() = default;

MXmlDocument::ElementSink MTrendPointReader::sink()
{
    return [this](const QDomElement &element) { return d->take(element); };
}

void MTrendPointReader::addTo(const MTrendGroup &group) const
{
    for (int i = 0; i < d->points.size(); ++i) {
        MBaseCurve *curve = group.CurveAt(i);
        for (const MBaseCurvePoint &p : d->points.at(i)) {
            if (curve)
                curve->AddValue(new MBaseCurvePoint(p));
        }
    }
}
