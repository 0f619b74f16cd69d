// The stream record of a saved trend: curve group, time axis, curves with value axes and points.
#include "fuzzsupport.h"
#include "widgets/mtrendgroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MTrendGroup>(
        "CurveGroup", data, size, [] { return std::make_unique<MTrendGroup>(); },
        [](MTrendGroup &o, QDataStream *s) { o.ReadData(0, s); },
        [](MTrendGroup &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
