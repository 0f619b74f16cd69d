#ifndef KELVORA_UTIL_M3DRECTF_H
#define KELVORA_UTIL_M3DRECTF_H

#include "kelvora_export.h"
#include "util/m3dpointf.h"
#include "util/m3dsizef.h"

/// A box in three dimensions, given by a corner point and a size; both held by value.
class KELVORA_EXPORT M3DRectF
{
public:
    /// Copies the corner and the size.
    M3DRectF(const M3DPointF &point, const M3DSizeF &size);

    /// The corner the box starts at.
    M3DPointF point;
    /// The extents of the box from its corner.
    M3DSizeF size;
};

#endif
