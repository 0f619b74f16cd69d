// The XML element of a value axis with its limit lines and data type.
#include "curve/mfloataxis.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MFloatAxis>(
        "FloatAxis", data, size, [] { return std::make_unique<MFloatAxis>(nullptr); },
        [](MFloatAxis &o, QDomElement *e) { o.ReadXml(e); },
        [](MFloatAxis &o, QDomElement *e) { o.WriteXml(e); }, QStringLiteral("FloatAxis"));
    return 0;
}
