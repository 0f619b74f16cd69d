// The XML element of a time axis.
#include "curve/mtimeaxis.h"
#include "fuzzsupport.h"

// Feeds arbitrary bytes to fuzzsupport::xmlRoundTrip, which gets callbacks that make an MTimeAxis,
// read it from an element and write it back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MTimeAxis>(
        "TimeAxis", data, size, [] { return std::make_unique<MTimeAxis>(nullptr); },
        [](MTimeAxis &o, QDomElement *e) { o.ReadXml(e); },
        [](MTimeAxis &o, QDomElement *e) { o.WriteXml(e); }, QStringLiteral("TimeAxis"));
    return 0;
}
