#ifndef KELVORA_UTIL_M3DSIZEF_H
#define KELVORA_UTIL_M3DSIZEF_H

#include "kelvora_export.h"

/// An extent in three dimensions: along x (width), y (height) and z (depth).
class KELVORA_EXPORT M3DSizeF
{
public:
    /// The three extents as given; negative ones are kept.
    M3DSizeF(double width, double height, double depth);

    /// The extent along x.
    double width;
    /// The extent along y.
    double height;
    /// The extent along z.
    double depth;
};

#endif
