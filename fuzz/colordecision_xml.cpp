// The XML element of a color decision: header, record and items.
#include "decision/mcolordecision.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MColorDecision>(
        "ColorDecision", data, size, [] { return std::make_unique<MColorDecision>(); },
        [](MColorDecision &o, QDomElement *e) { o.ReadXml(e); },
        [](MColorDecision &o, QDomElement *e) { o.WriteXml(e); }, QStringLiteral("ColorDecision"));
    return 0;
}
