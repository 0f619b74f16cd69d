/*
 * Runs M3DPointF through its arithmetic, tolerant comparison and length, then copies an M3DRectF
 * and an MTimeValueSet. The expected values sit close to the tolerances on both sides, so a moved
 * bound shows up here. The last test compares raw bytes instead of fields, so padding counts too.
 */
#include "util/m3dpointf.h"
#include "util/m3drectf.h"
#include "util/m3dsizef.h"
#include "util/mtimevalueset.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <new>

namespace {

void expectComponents(const M3DPointF &p, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

TEST(M3DPointFTest, DefaultIsOrigin)
{
    const M3DPointF p;
    expectComponents(p, 0, 0, 0);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.length(), 0);

    M3DPointF q(1, 2, 3);
    q.Clear();
    expectComponents(q, 0, 0, 0);
}

TEST(M3DPointFTest, Arithmetic)
{
    M3DPointF p(1, 2, 3);
    // The operators return the changed point, and p carries over from line to line: (1, 2, 3)
    // becomes (2, 3, 4), then (0, 1, 2), then (0, 2, 4).
    expectComponents(p += M3DPointF(1, 1, 1), 2, 3, 4);
    expectComponents(p -= M3DPointF(2, 2, 2), 0, 1, 2);
    expectComponents(p *= 2.0, 0, 2, 4);
    expectComponents(M3DPointF(1, 2, 3) *= M3DPointF(2, 3, 4), 2, 6, 12);
    expectComponents(M3DPointF(1, 2, 3) /= 4.0, 0.25, 0.5, 0.75);

    const M3DPointF infinite = M3DPointF(1, -2, 3) /= 0.0;
    EXPECT_EQ(infinite.x, std::numeric_limits<double>::infinity());
    EXPECT_EQ(infinite.y, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(infinite.z, std::numeric_limits<double>::infinity());
}

struct PointPair
{
    M3DPointF a;
    M3DPointF b;
    bool equal;
};

TEST(M3DPointFTest, ToleranceIsStrictAndAbsolute)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Equality is not transitive: 0 equals 0.00006 and 0.00006 equals 0.00012, yet 0 differs from
    // 0.00012. The bound does not grow with the values, so 0.001 still counts at 1e9. A NaN makes
    // points unequal, even to themselves.
    const PointPair rows[] = {
        {{1, 1, 1}, {1.00005, 0.99995, 1}, true},  {{1, 1, 1}, {1, 1, 1.0002}, false},
        {{0, 0, 0}, {0.00006, 0, 0}, true},        {{0.00006, 0, 0}, {0.00012, 0, 0}, true},
        {{0, 0, 0}, {0.00012, 0, 0}, false},       {{0, 0, 0}, {0, 0.00011, 0}, false},
        {{1e9, 0, 0}, {1e9 + 0.001, 0, 0}, false}, {{nan, 0, 0}, {nan, 0, 0}, false},
        {{0, 0, nan}, {0, 0, 0}, false},
    };
    for (const PointPair &row : rows) {
        EXPECT_EQ(row.a == row.b, row.equal) << row.a.x << " " << row.b.x;
        EXPECT_EQ(row.a != row.b, !row.equal) << row.a.x << " " << row.b.x;
    }
}

TEST(M3DPointFTest, NullAndLength)
{
    EXPECT_TRUE(M3DPointF(0.00009, -0.00009, 0).IsNull());
    EXPECT_FALSE(M3DPointF(0.0001, 0, 0).IsNull());
    EXPECT_FALSE(M3DPointF(0, 0, std::nan("")).IsNull());

    EXPECT_DOUBLE_EQ(M3DPointF(3, 4, 0).length(), 5);
    // Short lengths collapse to exactly 0: 0.005 does, 0.011 is kept.
    EXPECT_EQ(M3DPointF(0.005, 0, 0).length(), 0);
    EXPECT_DOUBLE_EQ(M3DPointF(0.011, 0, 0).length(), 0.011);
    EXPECT_DOUBLE_EQ(M3DPointF(1, 2, 2).length(), 3);
}

TEST(M3DRectFTest, HoldsCornerAndSize)
{
    const M3DRectF box(M3DPointF(1, 2, 3), M3DSizeF(4, 5, 6));
    M3DRectF copy(M3DPointF(), M3DSizeF(0, 0, 0));
    copy = box;
    expectComponents(copy.point, 1, 2, 3);
    EXPECT_EQ(copy.size.width, 4);
    EXPECT_EQ(copy.size.height, 5);
    EXPECT_EQ(copy.size.depth, 6);
}

TEST(MTimeValueSetTest, StartsZeroAndCopiesWhole)
{
    alignas(MTimeValueSet) unsigned char storage[sizeof(MTimeValueSet)];
    // The filler makes sure that the zeros come from the constructor and not from memory that
    // happened to be clear.
    std::memset(storage, 0xab, sizeof storage);
    const MTimeValueSet *zeroed = new (storage) MTimeValueSet;
    const unsigned char zeros[sizeof(MTimeValueSet)] = {};
    EXPECT_EQ(std::memcmp(zeroed, zeros, sizeof zeros), 0);

    MTimeValueSet target;
    // Different filler in the target shows that assignment overwrites the whole object. The cast
    // to void * tells the compiler that the raw write over a class object is intended.
    std::memset(static_cast<void *>(&target), 0x5c, sizeof target);
    target = *zeroed;
    EXPECT_EQ(std::memcmp(&target, zeros, sizeof zeros), 0);
}

} // namespace
