#ifndef KELVORA_TESTS_XMLFORMS_H
#define KELVORA_TESTS_XMLFORMS_H

// XML plumbing shared by the tests and the fuzz targets; it needs no test framework.

#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <functional>

namespace testsupport {

// Runs `write` on a fresh element of the given tag, the document element of a document of its
// own, and returns the element (which keeps its document alive).
QDomElement writtenXml(const QString &tag, const std::function<void(QDomElement *)> &write);

// The document element of `xml`; a null element, with the parser's message in `error`, when
// the text is not XML.
QDomElement parsedXml(const QByteArray &xml, QString *error = nullptr);

// An element and its children as the text of a document of their own, attributes ordered by
// name (MXmlDocument::Save); a tree that no file can carry is written as QDom writes it.
QByteArray elementText(const QDomElement &e);

// An element tree as one line of text with attributes sorted by name, so that two trees
// compare equal whatever order Qt's attribute hash gives. Text and comments are left out.
QString canonicalXml(const QDomElement &e);

} // namespace testsupport

#endif
