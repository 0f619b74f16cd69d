// The deep and the shallow record, chosen by the second bit of the first byte.
#include "datamodel/mdatatype.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool deep = size > 0 && (data[0] & 2);
    fuzzsupport::streamRoundTrip<MDataType>(
        "data type", data, size, [] { return std::make_unique<MDataType>(); },
        [deep](MDataType &t, QDataStream *s) { t.ReadData(0, s, deep); },
        [deep](MDataType &t, QDataStream *s) { t.WriteData(0, s, deep); });
    return 0;
}
