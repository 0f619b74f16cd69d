#ifndef KELVORA_DATAMODEL_MDATASET_P_H
#define KELVORA_DATAMODEL_MDATASET_P_H

// Change detection of the data set's records. Not part of the public interface.

#include <QVariant>

namespace kelvora::internal {

// Equality for change detection: same-type doubles (and floats) compare exactly, as Qt 4
// did; everything else as QVariant's own operator.
inline bool sameVariant(const QVariant &a, const QVariant &b)
{
    const int t = a.userType();
    if (t == b.userType()) {
        if (t == QMetaType::Double)
            return a.toDouble() == b.toDouble();
        if (t == QMetaType::Float)
            return a.toFloat() == b.toFloat();
    }
    return a == b;
}

} // namespace kelvora::internal

#endif
