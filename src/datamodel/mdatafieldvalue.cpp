/*
 * Holds a value pair with its change flag; copying and assigning carry the flag along.
 */
#include "datamodel/mdatafieldvalue.h"

MDataFieldValue::MDataFieldValue() : changed(false) {}

MDataFieldValue::MDataFieldValue(QVariant v) : value(std::move(v)), changed(false) {}

MDataFieldValue::MDataFieldValue(const MDataFieldValue &other) = default;

MDataFieldValue &MDataFieldValue::operator=(MDataFieldValue other)
{
    // `other` is already a separate copy, so moving from it leaves the caller's value intact.
    value = std::move(other.value);
    secondValue = std::move(other.secondValue);
    changed = other.changed;
    return *this;
}

MDataFieldValue::~MDataFieldValue()
{
    value.clear();
}
