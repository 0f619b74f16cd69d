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
    MFloatAxis(const MFloatAxis &other);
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

    double maxScale;
    double minScale;
    double maxValue;
    double minValue;
    bool maxAdaptive;
    bool minAdaptive;
    bool scaleAdaptive;
    bool scaleAutoWholeNumber;
    MLimitLine ttl;
    MLimitLine tl;
    MLimitLine bl;
    MLimitLine bbl;
    /// Owned by the axis, never null.
    MDataSet *const dataSet;

private:
    void copySettingsFrom(const MFloatAxis &other);
};

#endif
