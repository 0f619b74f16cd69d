#ifndef KELVORA_UTIL_M3DPOINTF_H
#define KELVORA_UTIL_M3DPOINTF_H

#include "kelvora_export.h"

/// A point or vector in three dimensions. Comparisons are tolerant: components closer than
/// 0.0001 count as equal (absolute, not relative, hence not transitive); a component that is
/// not a number makes the point equal to no point and not null.
class KELVORA_EXPORT M3DPointF
{
public:
    /// The point (x, y, z); omitted components are 0.
    // A number converts implicitly, as the point (x, 0, 0).
    // cppcheck-suppress noExplicitConstructor
    M3DPointF(double x = 0, double y = 0, double z = 0);

    /// Sets all three components to 0.
    void Clear();

    /// Adds `p` component by component; returns this point.
    M3DPointF &operator+=(M3DPointF p);
    /// Subtracts `p` component by component; returns this point.
    M3DPointF &operator-=(M3DPointF p);
    /// Multiplies every component by `f`; returns this point.
    M3DPointF &operator*=(double f);
    /// Component by component: x * p.x, y * p.y, z * p.z.
    M3DPointF &operator*=(M3DPointF p);
    /// No check for 0: division by zero gives IEEE infinities or not-a-number.
    M3DPointF &operator/=(double f);

    /// True when every component differs from p's by less than 0.0001.
    bool operator==(M3DPointF p) const;
    /// The negation of operator==: true when some component differs by 0.0001 or more, or
    /// is not a number.
    bool operator!=(M3DPointF p) const;

    /// True when the point equals (0, 0, 0) under the tolerance.
    bool IsNull() const;
    /// The Euclidean length; 0 when the squared length is below 0.0001 (shorter than 0.01).
    double length() const;

    /// The first component.
    double x;
    /// The second component.
    double y;
    /// The third component.
    double z;
};

#endif
