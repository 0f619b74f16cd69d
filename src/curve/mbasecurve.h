#ifndef KELVORA_CURVE_MBASECURVE_H
#define KELVORA_CURVE_MBASECURVE_H

#include "datamodel/mobject.h"
#include "kelvora_export.h"

#include <QColor>
#include <QList>
#include <QString>

class MBaseCurveGroup;
class MBaseCurvePoint;

/// The display settings of one trend curve and its ordered list of points.
///
/// The curve owns every point in `valueList` and deletes them when they are cleared and
/// when it is destroyed; entries may be null and every operation passes over them. `group`
/// is not owned and never dereferenced. Points are not persisted: the stream and XML forms
/// hold the six settings only.
class KELVORA_EXPORT MBaseCurve : public MObject
{
public:
    /// Stores `group` (may be null; the curve is not added to its list) and sets the defaults.
    explicit MBaseCurve(MBaseCurveGroup *group);
    /// Copies the settings, `group` and `index`; the copy owns duplicates of the points.
    MBaseCurve(const MBaseCurve &other);
    /// As the copy constructor: this curve's points are replaced by duplicates of the other's.
    MBaseCurve &operator=(const MBaseCurve &other);
    /// Deletes the points.
    ~MBaseCurve() override;

    /// Resets the settings and `index` to their defaults; the points and `group` stay.
    void Init();
    /// Appends `point` and takes ownership of it; null is ignored. A point must be handed
    /// to a curve only once.
    void AddValue(MBaseCurvePoint *point);
    /// The number of entries in the point list, null entries included.
    int ValueNum() const;
    /// The entry at `index` (possibly null), or null outside the list.
    MBaseCurvePoint *ValueAt(int index) const;
    /// Deletes every point and empties the list.
    void ClearAllValue();
    /// Deletes and removes every point whose `valid` flag is false; the others keep their order.
    void ClearInvalidValue();

    /// "Curve".
    QString TagName() override;
    /// Stream record: name, point style (8 bits, sign-extended on reading), point size and
    /// interval (16 bits each, zero-extended on reading), line and focus color names.
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    /// Attributes Name, PointStyle, PointSize, Interval, LineColor and FocusColor; writing
    /// renames the element to TagName(). Missing attributes read as empty, 0 or invalid.
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The curve's name, by which MBaseCurveGroup::GetCurveByName finds it; "default curve"
    /// after Init() (attribute Name).
    QString name;
    /// The interval of the curve's points; 5 after Init() (attribute Interval). Streams carry
    /// its low 16 bits.
    int interval;
    /// How the points are marked, as client code numbers the styles; 0 after Init()
    /// (attribute PointStyle). Streams carry its low 8 bits.
    int pointStyle;
    /// The size of the point marks; 12 after Init() (attribute PointSize). Streams carry its
    /// low 16 bits.
    int pointSize;
    /// The color of the curve's line; red after Init() (attribute LineColor).
    QColor lineColor;
    /// The color of the curve when it has the focus; blue after Init() (attribute FocusColor).
    QColor focusColor;
    /// The group the curve belongs to; not owned, may be null.
    MBaseCurveGroup *group;
    /// The points, owned by the curve.
    QList<MBaseCurvePoint *> valueList;
    /// For client code: -1 after Init(), copied, otherwise unused by the library.
    int index;

private:
    void copyPointsFrom(const MBaseCurve &other);
};

#endif
