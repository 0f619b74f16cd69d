#ifndef KELVORA_WIDGETS_MTRENDPOINTREADER_P_H
#define KELVORA_WIDGETS_MTRENDPOINTREADER_P_H

// The "Point" element of a saved trend's curve, as MTrendCurve and MTrendPointReader read it.
// Not part of the public interface.

#include "curve/mbasecurvepoint.h"

#include <QDomElement>

namespace kelvora::widgets {

// A point from its "Point" element (attributes X, Y and Valid; a missing or malformed number
// reads as 0).
MBaseCurvePoint pointFromXml(const QDomElement &element);

} // namespace kelvora::widgets

#endif
