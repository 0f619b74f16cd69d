/*
 * Stores three extents exactly as passed; zero is not special.
 */
#include "util/m3dsizef.h"

M3DSizeF::M3DSizeF(double width, double height, double depth)
    : width(width), height(height), depth(depth)
{
}
