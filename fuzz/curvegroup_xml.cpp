// The XML element of a saved trend: curve group, time axis, curves with value axes and points.
#include "fuzzsupport.h"
#include "widgets/mtrendgroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MTrendGroup>(
        "CurveGroup", data, size, [] { return std::make_unique<MTrendGroup>(); },
        [](MTrendGroup &o, QDomElement *e) { o.ReadXml(e); },
        [](MTrendGroup &o, QDomElement *e) { o.WriteXml(e); }, QStringLiteral("CurveGroup"));
    return 0;
}
