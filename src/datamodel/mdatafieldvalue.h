#ifndef KELVORA_DATAMODEL_MDATAFIELDVALUE_H
#define KELVORA_DATAMODEL_MDATAFIELDVALUE_H

#include "kelvora_export.h"

#include <QMetaType>
#include <QVariant>

/// One value of one field of one record.
///
/// Only `value` is ever persisted. `secondValue` travels with it (copied, compared and
/// cleared together) and `changed` is the change flag that data sets maintain.
class KELVORA_EXPORT MDataFieldValue
{
public:
    /// Both variants invalid, `changed` false.
    MDataFieldValue();
    /// `value` = v, `secondValue` invalid, `changed` false.
    // A variant converts implicitly, as the value it wraps.
    // cppcheck-suppress noExplicitConstructor
    MDataFieldValue(QVariant v); // NOLINT(google-explicit-constructor)
    MDataFieldValue(const MDataFieldValue &other);
    /// Assigns all three members, `changed` included.
    MDataFieldValue &operator=(MDataFieldValue other);
    ~MDataFieldValue();

    QVariant value;
    QVariant secondValue;
    bool changed;
};

Q_DECLARE_METATYPE(MDataFieldValue)

#endif
