#ifndef KELVORA_CURVE_MBASECURVEGROUP_H
#define KELVORA_CURVE_MBASECURVEGROUP_H

#include "datamodel/mobject.h"
#include "kelvora_export.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class MBaseCurve;

/// An ordered list of curves and the settings of the trend display that shows them.
///
/// The group owns every curve in `curveList` and deletes them through their virtual
/// destructor when it is cleared or destroyed; entries may be null and every operation
/// passes over them. A base class for client modules: `AddCurve` adds nothing here, and the
/// group persists nothing but its element's tag name. The display settings after `color`
/// belong to client code; the library only initialises and copies them.
class KELVORA_EXPORT MBaseCurveGroup : public MObject
{
public:
    /// No curves; name "CurveGroup", color red, font point size 20, the other settings as
    /// initialised below.
    MBaseCurveGroup();
    /// Copies every setting. The copy starts with no curves: curves may be of types derived
    /// in client modules, which a base group cannot duplicate.
    MBaseCurveGroup(const MBaseCurveGroup &other);
    /// Copies every setting; this group keeps its own curves.
    MBaseCurveGroup &operator=(const MBaseCurveGroup &other);
    /// Deletes the curves.
    ~MBaseCurveGroup() override;

    /// Deletes every curve and empties the list.
    void Clear();
    /// Adds a curve and returns it; here it adds nothing and returns null.
    virtual MBaseCurve *AddCurve();
    /// The entry at `index` (possibly null), or null outside the list.
    MBaseCurve *CurveAt(int index) const;
    /// The number of entries in the curve list, null entries included.
    int CurveNum() const;
    /// The first curve whose name equals `name` exactly (case-sensitive), or null.
    virtual MBaseCurve *GetCurveByName(const QString &name);

    /// "CurveGroup".
    QString TagName() override;
    /// Do nothing: the base group has no persisted state.
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    void ReadXml(QDomElement *element) override;
    /// Renames the element to TagName() and writes nothing else.
    void WriteXml(QDomElement *element) override;

    /// The curves, owned by the group.
    QList<MBaseCurve *> curveList;
    /// The group's name; "CurveGroup" at first.
    QString name;
    /// The font of the display; a default font of point size 20 at first.
    QFont font;
    /// The color of the display; red at first.
    QColor color;
    /// The width of the lines; 1 at first.
    int lineWidth = 1;
    /// The width of the grid lines; 2 at first.
    int gridLineWidth = 2;
    /// The style of the grid lines, as client code numbers them; 0 at first.
    int gridStyle = 0;
    /// The foreground color; black at first.
    QColor foreColor = Qt::black;
    /// The background color; white at first.
    QColor backColor = Qt::white;
    /// The color of the grid; red at first.
    QColor gridColor = Qt::red;
    /// Whether the grid is shown; true at first.
    bool showGrid = true;
    /// The color of a selected curve; invalid at first.
    QColor selectColor;
    /// The left margin; 0 at first.
    int marginLeft = 0;
    /// The top margin; 0 at first.
    int marginTop = 0;
    /// The number of grid divisions along the time (x) direction; 2 at first.
    int xGridNum = 2;
    /// The number of grid divisions along the value (y) direction; 10 at first.
    int yGridNum = 10;
    /// The right margin; 0 at first.
    int marginRight = 0;
    /// The bottom margin; 0 at first.
    int marginBottom = 0;
    /// The style of the display, as client code numbers them; 0 at first.
    int style = 0;
};

#endif
