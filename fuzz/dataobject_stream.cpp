/*
 * Feeds arbitrary bytes to MDataObject as a stream record and aborts when its second and third
 * writes differ.
 */
#include "datamodel/mdataobject.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MDataObject>(
        "data object", data, size, [] { return std::make_unique<MDataObject>(nullptr); },
        [](MDataObject &o, QDataStream *s) { o.ReadData(0, s); },
        [](MDataObject &o, QDataStream *s) { o.WriteData(0, s); });
    return 0;
}
