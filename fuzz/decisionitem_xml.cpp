// The XML element of a color decision item with its field definition.
#include "decision/mcolordecisionitem.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::xmlRoundTrip<MColorDecisionItem>(
        "ColorDecisionItem", data, size,
        [] { return std::make_unique<MColorDecisionItem>(nullptr, false); },
        [](MColorDecisionItem &o, QDomElement *e) { o.ReadXml(e); },
        [](MColorDecisionItem &o, QDomElement *e) { o.WriteXml(e); },
        QStringLiteral("ColorDecisionItem"));
    return 0;
}
