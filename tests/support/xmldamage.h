#ifndef KELVORA_TESTS_XMLDAMAGE_H
#define KELVORA_TESTS_XMLDAMAGE_H

#include <QDomElement>
#include <functional>

namespace testsupport {

// Calls `visit` once for every attribute of the tree parsed from `xml`, each time with a copy
// of the tree that lacks that one attribute.
void forEachAttributeRemoved(const char *xml, const std::function<void(QDomElement &)> &visit);

} // namespace testsupport

#endif
