/*
 * Reads arbitrary XML into an MDataFieldType and requires its writes to settle; input that fails
 * to parse is dropped without a check.
 */
#include "datamodel/mdatafieldtype.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MDataFieldType>(
        "field type", data, size, [] { return std::make_unique<MDataFieldType>(); },
        [](MDataFieldType &f, QDomElement *e) { f.ReadXml(e); },
        [](MDataFieldType &f, QDomElement *e) { f.WriteXml(e); }, QStringLiteral("DataFieldType"));
    return 0;
}
