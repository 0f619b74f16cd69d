#ifndef KELVORA_TESTS_CURVE_PERSISTTEST_H
#define KELVORA_TESTS_CURVE_PERSISTTEST_H

// Writing and reading persistable objects in the two forms, for the curve tests.

#include <QByteArray>
#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <gtest/gtest.h>

namespace curvetest {

// The stream record of `object`, written at `version`.
template <typename T> QByteArray streamOf(T &object, int version)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(version);
    object.WriteData(0, &s);
    return bytes;
}

// Reads `object` from `bytes` at `version`.
template <typename T> void readStream(T &object, const QByteArray &bytes, int version)
{
    QDataStream s(bytes);
    s.setVersion(version);
    object.ReadData(0, &s);
}

// Writes `object` onto a new element (tag "E") of `doc`, made the document element.
template <typename T> QDomElement xmlOf(T &object, QDomDocument &doc)
{
    QDomElement e = doc.createElement(QStringLiteral("E"));
    doc.appendChild(e);
    object.WriteXml(&e);
    return e;
}

// Checks that `e` has exactly the attributes named in `texts` and `numbers`: the first
// compared as text, the second as parsed doubles (Qt versions write doubles differently).
::testing::AssertionResult sameAttributes(const QDomElement &e, const QMap<QString, QString> &texts,
                                          const QMap<QString, double> &numbers = {});

} // namespace curvetest

#endif
