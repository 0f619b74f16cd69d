#ifndef KELVORA_WIDGETS_MTRENDCURVE_H
#define KELVORA_WIDGETS_MTRENDCURVE_H

#include "kelvora_widgets_export.h"

#include "curve/mbasecurve.h"
#include "curve/mfloataxis.h"

#include <memory>

class MBaseCurveGroup;

namespace kelvora::widgets {
class TrendCurvePrivate;
}

/// A curve of a saved trend (MTrendGroup), with an optional value axis that it owns, and its
/// points.
///
/// XML: a "Curve" element holding an optional "FloatAxis" child and one "Point" child per
/// point (attributes X, Y, Valid). Stream: the curve's record, a has-axis flag, the axis
/// record when present, a 16-bit point count and per point X, Y (doubles) and the valid flag.
/// Null points are not written; of more than 32767 points, the first 32767 are.
class KELVORA_WIDGETS_EXPORT MTrendCurve : public MBaseCurve
{
public:
    /// A curve of `group` (not owned), without a value axis and without points.
    explicit MTrendCurve(MBaseCurveGroup *group);
    MTrendCurve(const MTrendCurve &) = delete;
    MTrendCurve &operator=(const MTrendCurve &) = delete;
    /// Deletes the value axis and, through the base, the points.
    ~MTrendCurve() override;

    /// The curve's value axis, owned by the curve, or null.
    MFloatAxis *valueAxis();
    /// The curve's value axis, or null.
    const MFloatAxis *valueAxis() const;
    /// Gives the curve `axis` (null for none) as its value axis; the axis it had is deleted.
    void setValueAxis(std::unique_ptr<MFloatAxis> axis);

    /// Reads the stream form; the axis and the points replace the curve's own.
    void ReadData(int version, QDataStream *stream) override;
    /// Writes the stream form.
    void WriteData(int version, QDataStream *stream) override;
    /// Reads the "Curve" element; the axis and the points replace the curve's own.
    void ReadXml(QDomElement *element) override;
    /// Writes the curve into the "Curve" element.
    void WriteXml(QDomElement *element) override;

private:
    std::unique_ptr<kelvora::widgets::TrendCurvePrivate> d;
};

#endif
