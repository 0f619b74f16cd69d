// The stream record of a color decision: header, record and items.
#include "decision/mcolordecision.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MColorDecision>(
        "ColorDecision", data, size, [] { return std::make_unique<MColorDecision>(); },
        [](MColorDecision &o, QDataStream *s) { o.ReadData(0, s); },
        [](MColorDecision &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
