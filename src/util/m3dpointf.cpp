#include "util/m3dpointf.h"

#include <cmath>

namespace {

constexpr double tolerance = 0.0001;

// A difference that is not a number fails the test, as every comparison with NaN does.
bool withinTolerance(double difference)
{
    return std::fabs(difference) < tolerance;
}

} // namespace

M3DPointF::M3DPointF(double x, double y, double z) : x(x), y(y), z(z) {}

void M3DPointF::Clear()
{
    x = y = z = 0;
}

M3DPointF &M3DPointF::operator+=(M3DPointF p)
{
    x += p.x;
    y += p.y;
    z += p.z;
    return *this;
}

M3DPointF &M3DPointF::operator-=(M3DPointF p)
{
    x -= p.x;
    y -= p.y;
    z -= p.z;
    return *this;
}

M3DPointF &M3DPointF::operator*=(double f)
{
    return *this *= M3DPointF(f, f, f);
}

M3DPointF &M3DPointF::operator*=(M3DPointF p)
{
    x *= p.x;
    y *= p.y;
    z *= p.z;
    return *this;
}

M3DPointF &M3DPointF::operator/=(double f)
{
    x /= f;
    y /= f;
    z /= f;
    return *this;
}

bool M3DPointF::operator==(M3DPointF p) const
{
    return withinTolerance(x - p.x) && withinTolerance(y - p.y) && withinTolerance(z - p.z);
}

// Operands are taken by value, as the class declares them.
// cppcheck-suppress passedByValue
bool M3DPointF::operator!=(M3DPointF p) const
{
    return !(*this == p);
}

bool M3DPointF::IsNull() const
{
    return *this == M3DPointF();
}

double M3DPointF::length() const
{
    const double squared = x * x + y * y + z * z;
    return squared < tolerance ? 0 : std::sqrt(squared);
}
