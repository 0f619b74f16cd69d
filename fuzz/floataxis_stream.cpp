// The stream record of a value axis with its limit lines and data type.
#include "curve/mfloataxis.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MFloatAxis>(
        "FloatAxis", data, size, [] { return std::make_unique<MFloatAxis>(nullptr); },
        [](MFloatAxis &o, QDataStream *s) { o.ReadData(0, s); },
        [](MFloatAxis &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
