#ifndef KELVORA_CURVE_MFLOATAXIS_H
#define KELVORA_CURVE_MFLOATAXIS_H

#include "curve/mbaseaxis.h"
#include "curve/mlimitline.h"

class MDataSet;

/// The value axis of a trend curve: range, scale, adaptive flags and four limit lines, and a
/// data set whose data type (with its fields) is persisted with the axis.
///
/// The axis owns `dataSet`: it is created with the axis, never null, and deleted with it.
/// Copies and assignment give the target a duplicate of the source's data set (data type,
/// fields and records) in the target's own set.
class KELVORA_EXPORT MFloatAxis : public MBaseAxis
{
public:
    /// The base defaults and `Init()`'s, `curve` stored (not owned, may be null), a new empty
    /// data set.
    explicit MFloatAxis(MBaseCurve *curve);
    /// Copies every member of `other` but the data set, `curve` included, and gives the new
    /// axis its own duplicate of the data set of `other`.
    MFloatAxis(const MFloatAxis &other);
    /// Copies every member of `other` but the data set, `curve` included, and makes the data
    /// set of this axis, which it keeps, a duplicate of the data set of `other`.
    MFloatAxis &operator=(const MFloatAxis &other);
    /// Deletes the data set.
    ~MFloatAxis() override;

    /// Resets range, flags and limit lines to their defaults; base members and the data set
    /// stay.
    void Init();
    /// Returns true and changes nothing.
    bool RefreshMinMaxValue();

    /// "FloatAxis".
    QString TagName() override;
    /// false.
    bool IsTimeType() override;
    /// After the base record: eight flags (enabled of bbl, bl, tl, ttl, then the adaptive
    /// flags and scaleAutoWholeNumber), the limit colors and values of bbl, bl, ttl, tl, the
    /// range doubles, then the data set's data type with its fields.
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    /// After the base attributes: the flags, colors and doubles, and a "DataType" child
    /// element appended last. Reading loads the data type from the first child named so;
    /// without one the data type stays.
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The top of the scale the axis is drawn with; 100 at first (attribute MaxScale).
    double maxScale;
    /// The bottom of the scale; 0 at first (attribute MinScale).
    double minScale;
    /// The top of the value range; 100 at first (attribute MaxValue).
    double maxValue;
    /// The bottom of the value range; 0 at first (attribute MinValue).
    double minValue;
    /// Whether the top of the range follows the values; false at first (attribute
    /// MaxAdaptive).
    bool maxAdaptive;
    /// Whether the bottom of the range follows the values; false at first (attribute
    /// MinAdaptive).
    bool minAdaptive;
    /// Whether the scale follows the values; false at first (attribute ScaleAdaptive).
    bool scaleAdaptive;
    /// Whether an adapted scale is rounded to whole numbers; false at first (attribute
    /// ScaleAutoWholeNumber).
    bool scaleAutoWholeNumber;
    /// The upper of the two upper limit lines; at 100, red, not enabled at first (attributes
    /// TTL, TTLColor, TTLEnabled).
    MLimitLine ttl;
    /// The lower of the two upper limit lines; at 100, red, not enabled at first (attributes
    /// TL, TLColor, TLEnabled).
    MLimitLine tl;
    /// The upper of the two lower limit lines; at 0, red, not enabled at first (attributes BL,
    /// BLColor, BLEnabled).
    MLimitLine bl;
    /// The lower of the two lower limit lines; at 0, red, not enabled at first (attributes
    /// BBL, BBLColor, BBLEnabled).
    MLimitLine bbl;
    /// Owned by the axis, never null.
    MDataSet *const dataSet;

private:
    void copySettingsFrom(const MFloatAxis &other);
};

#endif
