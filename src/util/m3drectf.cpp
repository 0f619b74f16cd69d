/*
 * Builds a box as given, without normalising a negative size.
 */
#include "util/m3drectf.h"

M3DRectF::M3DRectF(const M3DPointF &point, const M3DSizeF &size) : point(point), size(size) {}
