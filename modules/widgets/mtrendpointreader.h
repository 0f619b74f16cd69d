#ifndef KELVORA_WIDGETS_MTRENDPOINTREADER_H
#define KELVORA_WIDGETS_MTRENDPOINTREADER_H

#include "kelvora_widgets_export.h"

#include "curve/mbasecurvepoint.h"
#include "datamodel/mxmldocument.h"

#include <QDomElement>
#include <QVector>

class MTrendGroup;

/// Takes the "Point" elements of a saved trend out of the tree while it is loaded, and gives
/// the points to the curves once the group has read the rest, so that a trend of a million
/// points is never held as a million elements.
class KELVORA_WIDGETS_EXPORT MTrendPointReader
{
public:
    /// The sink to load the document with; it refers to this reader, which must outlive the
    /// load.
    MXmlDocument::ElementSink sink();
    /// Appends the points taken from the i-th "Curve" element to the group's i-th curve.
    void addTo(const MTrendGroup &group) const;

    /// A point from its "Point" element (attributes X, Y and Valid; a missing or malformed
    /// number reads as 0).
    static MBaseCurvePoint pointFromXml(const QDomElement &element);

private:
    bool take(const QDomElement &element);

    QVector<QVector<MBaseCurvePoint>> m_points; // by the index of their "Curve" element
    QDomElement m_curve;                        // the element of the last point taken
};

#endif
