/*
 * Parses arbitrary bytes as XML, reads the root element into an MDataObject and aborts when the
 * second and third writes differ.
 */
#include "datamodel/mdataobject.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MDataObject>(
        "data object", data, size, [] { return std::make_unique<MDataObject>(nullptr); },
        [](MDataObject &o, QDomElement *e) { o.ReadXml(e); },
        [](MDataObject &o, QDomElement *e) { o.WriteXml(e); }, QStringLiteral("DataObject"));
    return 0;
}
