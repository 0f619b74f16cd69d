#ifndef KELVORA_TOOL_TRENDGROUP_H
#define KELVORA_TOOL_TRENDGROUP_H

// A saved trend as a client module keeps it: a curve group with one time axis shared by its
// curves, each curve with an optional value axis of its own and its points.
//
// XML: a "CurveGroup" element with a Name attribute, a "TimeAxis" child, then one "Curve"
// child per curve; a curve holds an optional "FloatAxis" child and one "Point" child per
// point (attributes X, Y, Valid). Stream: the group name, the time axis record, a 16-bit
// curve count, then per curve its record, a has-axis flag, the axis record when present, a
// 16-bit point count and per point X, Y (doubles) and the valid flag.

#include "curve/mbasecurve.h"
#include "curve/mbasecurvegroup.h"
#include "curve/mbasecurvepoint.h"
#include "curve/mfloataxis.h"
#include "curve/mtimeaxis.h"
#include "datamodel/mxmldocument.h"

#include <QDomElement>
#include <QVector>
#include <memory>

/// A curve with an optional value axis that it owns.
class TrendCurve : public MBaseCurve
{
public:
    explicit TrendCurve(MBaseCurveGroup *group);
    TrendCurve(const TrendCurve &) = delete;
    TrendCurve &operator=(const TrendCurve &) = delete;

    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The curve's value axis, or null.
    std::unique_ptr<MFloatAxis> valueAxis;
};

/// A curve group that persists its name, its time axis and its curves.
class TrendGroup : public MBaseCurveGroup
{
public:
    TrendGroup();
    TrendGroup(const TrendGroup &) = delete;
    TrendGroup &operator=(const TrendGroup &) = delete;

    /// Appends a new TrendCurve of this group and returns it.
    MBaseCurve *AddCurve() override;
    /// The curve at `index` as a TrendCurve, or null.
    TrendCurve *TrendCurveAt(int index) const;

    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    MTimeAxis timeAxis{nullptr};
};

/// Takes the "Point" elements of a saved trend out of the tree while it is loaded, and gives
/// the points to the curves once the group has read the rest, so that a trend of a million
/// points is never held as a million elements.
class TrendPointReader
{
public:
    /// The sink to load the document with; it refers to this reader.
    MXmlDocument::ElementSink sink();
    /// Appends the points taken from the i-th "Curve" element to the group's i-th curve.
    void addTo(const TrendGroup &group) const;

private:
    bool take(const QDomElement &element);

    QVector<QVector<MBaseCurvePoint>> m_points; // by the index of their "Curve" element
    QDomElement m_curve;                        // the element of the last point taken
};

/// A point from its "Point" element (attributes X, Y and Valid).
MBaseCurvePoint pointFromXml(const QDomElement &element);

#endif
