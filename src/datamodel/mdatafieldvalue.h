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
    /// Copies all three members, `changed` included.
    MDataFieldValue(const MDataFieldValue &other);
    /// Assigns all three members, `changed` included.
    MDataFieldValue &operator=(MDataFieldValue other);
    ~MDataFieldValue();

    /// The field's value; the only member that is persisted.
    QVariant value;
    /// A second variant that is copied, compared and cleared with `value`; never persisted
    /// and not otherwise read by the library.
    QVariant secondValue;
    /// The change flag, kept by the data set: MDataSet::SetFieldValueByIndex sets it when the
    /// new value differs from the stored one and clears it when they are equal; ClearFieldValue
    /// and SetChanged set it too. False in values read from XML or a stream.
    bool changed;
};

Q_DECLARE_METATYPE(MDataFieldValue)

#endif
