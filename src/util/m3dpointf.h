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

    /// Component-wise arithmetic.
    M3DPointF &operator+=(M3DPointF p);
    M3DPointF &operator-=(M3DPointF p);
    M3DPointF &operator*=(double f);
    /// Component by component: x * p.x, y * p.y, z * p.z.
    M3DPointF &operator*=(M3DPointF p);
    /// No check for 0: division by zero gives IEEE infinities or not-a-number.
    M3DPointF &operator/=(double f);

    /// True when every component differs from p's by less than 0.0001.
    bool operator==(M3DPointF p) const;
    bool operator!=(M3DPointF p) const;

    /// True when the point equals (0, 0, 0) under the tolerance.
    bool IsNull() const;
    /// The Euclidean length; 0 when the squared length is below 0.0001 (shorter than 0.01).
    double length() const;

    double x;
    double y;
    double z;
};

#endif
