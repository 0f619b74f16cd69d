#ifndef KELVORA_CURVE_MBASECURVEPOINT_H
#define KELVORA_CURVE_MBASECURVEPOINT_H

/// One data point of a curve: a plain value record that copies member by member.
///
/// Client code fills and reads the numbers; the library only tests `valid`. Points are
/// deleted as MBaseCurvePoint (there is no virtual destructor), so a derived point type must
/// need no more destruction than this class.
class MBaseCurvePoint
{
public:
    /// The four numbers are the point's data as client code defines it: a position in data
    /// units (`x`, `y`) and one on the display (`screenX`, `screenY`). This one is the
    /// horizontal position in data units, the time of a trend point.
    double x = 0.0;
    /// The vertical position in data units, the value of a trend point.
    double y = 0.0;
    /// The horizontal position on the display.
    double screenX = 0.0;
    /// The vertical position on the display.
    double screenY = 0.0;
    /// False marks the point invalid; MBaseCurve::ClearInvalidValue removes such points.
    bool valid = true;
    /// Carried and copied for client code; not used by the library.
    bool visible = true;
};

#endif
