#ifndef KELVORA_TESTS_SAMPLEFILES_H
#define KELVORA_TESTS_SAMPLEFILES_H

// The files of the source tree the tests and the corpus generator read: the shipped samples in
// examples/data and the committed fuzz corpus.

#include <QByteArray>
#include <QDomElement>
#include <QString>

namespace testsupport {

// The path of `relative` in the source tree, e.g. "fuzz/corpus".
QString sourcePath(const QString &relative);

// The path of the shipped sample `name`, e.g. "tank-level.xml".
QString samplePath(const QString &name);

// The bytes of the shipped sample `name`; empty when it cannot be read.
QByteArray sampleFile(const QString &name);

// The document element of the shipped XML sample `name`.
QDomElement sampleElement(const QString &name);

} // namespace testsupport

#endif
