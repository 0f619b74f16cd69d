#ifndef KELVORA_WIDGETS_MTRENDGROUP_H
#define KELVORA_WIDGETS_MTRENDGROUP_H

#include "kelvora_widgets_export.h"

#include "curve/mbasecurvegroup.h"
#include "curve/mtimeaxis.h"
#include "widgets/mtrendcurve.h"

#include <memory>

namespace kelvora::widgets {
class TrendGroupPrivate;
}

/// A saved trend: a curve group with a name and one time axis shared by its curves, which
/// are MTrendCurve objects that the group owns.
///
/// XML: a "CurveGroup" element with a Name attribute, a "TimeAxis" child, then one "Curve"
/// child per curve. Stream: the group name, the time axis record, a 16-bit curve count, then
/// each curve's stream form. Of more than 32767 curves, the first 32767 are written.
class KELVORA_WIDGETS_EXPORT MTrendGroup : public MBaseCurveGroup
{
public:
    /// A group without curves, named "CurveGroup" as every curve group is at first.
    MTrendGroup();
    MTrendGroup(const MTrendGroup &) = delete;
    MTrendGroup &operator=(const MTrendGroup &) = delete;
    /// Deletes the curves through the base.
    ~MTrendGroup() override;

    /// The time axis the curves share, owned by the group.
    MTimeAxis &timeAxis();
    /// The time axis the curves share.
    const MTimeAxis &timeAxis() const;

    /// Appends a new MTrendCurve of this group and returns it; the group owns it.
    MBaseCurve *AddCurve() override;
    /// The curve at `index` as an MTrendCurve, or null.
    MTrendCurve *trendCurveAt(int index) const;

    /// Reads the stream form; the curves read replace the group's own.
    void ReadData(int version, QDataStream *stream) override;
    /// Writes the stream form.
    void WriteData(int version, QDataStream *stream) override;
    /// Reads the "CurveGroup" element; the curves read replace the group's own.
    void ReadXml(QDomElement *element) override;
    /// Writes the group into the "CurveGroup" element.
    void WriteXml(QDomElement *element) override;

private:
    std::unique_ptr<kelvora::widgets::TrendGroupPrivate> d;
};

#endif
