// The stream record of a color decision item with its field definition.
#include "decision/mcolordecisionitem.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MColorDecisionItem>(
        "ColorDecisionItem", data, size,
        [] { return std::make_unique<MColorDecisionItem>(nullptr, false); },
        [](MColorDecisionItem &o, QDataStream *s) { o.ReadData(0, s); },
        [](MColorDecisionItem &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
