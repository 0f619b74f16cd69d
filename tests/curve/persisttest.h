#ifndef KELVORA_TESTS_CURVE_PERSISTTEST_H
#define KELVORA_TESTS_CURVE_PERSISTTEST_H

// Writing and reading persistable objects in the two forms, for the curve tests.

#include "support/streambytes.h"
#include "support/xmlforms.h"

#include <QByteArray>
#include <QDataStream>
#include <QDomElement>
#include <QMap>
#include <gtest/gtest.h>

namespace curvetest {

// The stream record of `object`, written at `version`.
template <typename T> QByteArray streamOf(T &object, int version)
{
    return testsupport::writtenBytes(version, [&](QDataStream *s) { object.WriteData(0, s); });
}

// Reads `object` from `bytes` at `version`.
template <typename T> void readStream(T &object, const QByteArray &bytes, int version)
{
    testsupport::readBytes(bytes, version, [&](QDataStream *s) { object.ReadData(0, s); });
}

// Writes `object` onto a new element (tag "E"), the document element of its own document.
template <typename T> QDomElement xmlOf(T &object)
{
    return testsupport::writtenXml(QStringLiteral("E"),
                                   [&](QDomElement *e) { object.WriteXml(e); });
}

// Checks that `e` has exactly the attributes named in `texts` and `numbers`: the first
// compared as text, the second as parsed doubles (Qt versions write doubles differently).
::testing::AssertionResult sameAttributes(const QDomElement &e, const QMap<QString, QString> &texts,
                                          const QMap<QString, double> &numbers = {});

} // namespace curvetest

#endif
