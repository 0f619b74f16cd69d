/*
 * Compares the attributes of one XML element with an expected set and stops at the first
 * difference, which becomes the text of the gtest failure. The number of attributes is checked
 * first, so finding each expected name afterwards also rules out extra ones.
 */
#include "persisttest.h"

#include <QDomNamedNodeMap>

namespace curvetest {

::testing::AssertionResult sameAttributes(const QDomElement &e, const QMap<QString, QString> &texts,
                                          const QMap<QString, double> &numbers)
{
    const QDomNamedNodeMap attrs = e.attributes();
    // The two maps must not share a key: the sum would count it twice, and an element with "a" and
    // a stray "b" would match texts {a} plus numbers {a}.
    if (attrs.count() != texts.size() + numbers.size())
        return ::testing::AssertionFailure() << "expected " << texts.size() + numbers.size()
                                             << " attributes, found " << attrs.count();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (!e.hasAttribute(it.key()))
            return ::testing::AssertionFailure() << "missing " << it.key().toStdString();
        if (e.attribute(it.key()) != it.value())
            return ::testing::AssertionFailure()
                   << it.key().toStdString() << ": expected \"" << it.value().toStdString()
                   << "\", found \"" << e.attribute(it.key()).toStdString() << "\"";
    }
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        bool ok = false;
        const double v = e.attribute(it.key()).toDouble(&ok);
        // A missing attribute reads as empty text, which does not parse, so ok covers that case
        // too. The comparison has no tolerance.
        if (!ok || v != it.value())
            return ::testing::AssertionFailure()
                   << it.key().toStdString() << ": expected " << it.value() << ", found \""
                   << e.attribute(it.key()).toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

} // namespace curvetest
