/*
 * Round-trips an MDataFieldType stream record made from arbitrary bytes, where bit 0 of the first
 * byte picks the stream version.
 */
#include "datamodel/mdatafieldtype.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MDataFieldType>(
        "field type", data, size, [] { return std::make_unique<MDataFieldType>(); },
        [](MDataFieldType &f, QDataStream *s) { f.ReadData(0, s); },
        [](MDataFieldType &f, QDataStream *s) { f.WriteData(0, s); });
    return 0;
}
