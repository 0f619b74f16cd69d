// The XML element of a curve.
#include "curve/mbasecurve.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input's root element goes to ReadXml whatever its name; the tag Curve is for the
    // elements written afterwards.
    fuzzsupport::xmlRoundTrip<MBaseCurve>(
        "Curve", data, size, [] { return std::make_unique<MBaseCurve>(nullptr); },
        [](MBaseCurve &o, QDomElement *e) { o.ReadXml(e); },
        [](MBaseCurve &o, QDomElement *e) { o.WriteXml(e); }, QStringLiteral("Curve"));
    return 0;
}
