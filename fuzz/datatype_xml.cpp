/*
 * Runs each input through the XML round trip of MDataType twice, first deep and then shallow,
 * since XML input carries no selector byte.
 */
#include "datamodel/mdatatype.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (bool deep : {true, false})
        fuzzsupport::xmlRoundTrip<MDataType>(
            "data type", data, size, [] { return std::make_unique<MDataType>(); },
            [deep](MDataType &t, QDomElement *e) { t.ReadXml(e, deep); },
            [deep](MDataType &t, QDomElement *e) { t.WriteXml(e, deep); },
            QStringLiteral("DataType"));
    return 0;
}
