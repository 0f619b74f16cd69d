// The stream record of a time axis.
#include "curve/mtimeaxis.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The version byte is stripped first, so ReadData sees size - 1 bytes; empty input returns
    // before an MTimeAxis is made.
    fuzzsupport::streamRoundTrip<MTimeAxis>(
        "TimeAxis", data, size, [] { return std::make_unique<MTimeAxis>(nullptr); },
        [](MTimeAxis &o, QDataStream *s) { o.ReadData(0, s); },
        [](MTimeAxis &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
