#ifndef KELVORA_TESTS_XMLCOMPARE_H
#define KELVORA_TESTS_XMLCOMPARE_H

#include <QDomElement>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Parses XML text and returns its document element; fails the test on a parse error.
QDomElement parseElement(const QString &xml);

// Compares two element trees: tag names, attributes by name and value (never by order,
// which Qt 5 randomises), and element children in order. Text and comments are ignored.
::testing::AssertionResult sameTree(const QDomElement &expected, const QDomElement &actual);

// Same, with the expectation written as XML text.
::testing::AssertionResult sameTree(const QString &expectedXml, const QDomElement &actual);

// Every node of a tree as text: type, name, value and the attributes ordered by name, one
// line per node, indented by depth. Two trees that give the same outline are the same DOM.
QString nodeOutline(const QDomNode &node);

} // namespace testsupport

#endif
