#ifndef KELVORA_CURVE_MBASEAXIS_H
#define KELVORA_CURVE_MBASEAXIS_H

#include "datamodel/mobject.h"
#include "kelvora_export.h"

#include <QColor>
#include <QFont>
#include <QString>

class MBaseCurve;

/// What every axis of a trend curve shows: font, color, unit text and gap number.
///
/// The library only creates, resets, copies and persists these settings; drawing code reads
/// and sets the public members. `curve` is the curve the axis belongs to: not owned, may be
/// null, never dereferenced. Copies share the curve pointer.
class KELVORA_EXPORT MBaseAxis : public MObject
{
public:
    /// Sets the defaults and stores `curve`.
    explicit MBaseAxis(MBaseCurve *curve);
    ~MBaseAxis() override;

    /// Resets gap number (10), color (red), unit text ("defaultunit") and the font's point
    /// size (12); the font's other properties and `curve` stay.
    void Init();
    /// A reference to `color`, for reading and changing it in place.
    QColor &GetColor();
    /// A reference to `font`, for reading and changing it in place.
    QFont &GetFont();
    /// A reference to `unitName`, for reading and changing it in place.
    QString &GetUnitName();
    /// A reference to `gapNum`, for reading and changing it in place.
    int &GetGapNum();

    /// "Axis".
    QString TagName() override;
    /// True for a time axis, false for a value axis.
    virtual bool IsTimeType() = 0;

    /// Stream record: gap number (8 bits, zero-extended on reading), color name, unit text,
    /// font text. A derived axis appends its own fields.
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    /// Attributes GapNum, Color, UnitName and Font. Writing renames the element to
    /// TagName(); every attribute is assigned on reading, a missing one as empty or 0.
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The font of the axis labels; a default font of point size 12 at first (attribute Font,
    /// as QFont::toString()).
    QFont font;
    /// The color of the axis; red at first (attribute Color, as QColor::name()).
    QColor color;
    /// The unit text; "defaultunit" at first (attribute UnitName).
    QString unitName;
    /// The gap number; 10 at first (attribute GapNum). Streams carry its low 8 bits only.
    int gapNum;
    /// The curve the axis belongs to; not owned, may be null.
    MBaseCurve *curve;
};

#endif
