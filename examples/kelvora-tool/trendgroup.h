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
#include "curve/mfloataxis.h"
#include "curve/mtimeaxis.h"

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

#endif
