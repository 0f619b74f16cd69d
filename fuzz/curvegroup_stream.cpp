// The stream record of a saved trend: curve group, time axis, curves with value axes and points.
#include "fuzzsupport.h"
#include "trendgroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<TrendGroup>(
        "CurveGroup", data, size, [] { return std::make_unique<TrendGroup>(); },
        [](TrendGroup &o, QDataStream *s) { o.ReadData(0, s); },
        [](TrendGroup &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
