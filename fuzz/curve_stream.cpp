// The stream record of a curve.
#include "curve/mbasecurve.h"
#include "fuzzsupport.h"

// The object is built anew for each pass, so nothing left from an earlier read can hide a
// difference between two writes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bit 0 of the first byte picks Qt 5.15 or Qt 4.8; ReadData gets the bytes after it.
    fuzzsupport::streamRoundTrip<MBaseCurve>(
        "Curve", data, size, [] { return std::make_unique<MBaseCurve>(nullptr); },
        [](MBaseCurve &o, QDataStream *s) { o.ReadData(0, s); },
        [](MBaseCurve &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
