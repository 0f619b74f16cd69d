#ifndef KELVORA_SQL_SQLVALUES_P_H
#define KELVORA_SQL_SQLVALUES_P_H

#include <QString>
#include <QVariant>

namespace kelvora {
namespace sql {

// Converts `value`, as a driver gave it, in place to the running Qt's type `typeId` (none
// for 0); a NULL becomes an invalid value. Nothing is guessed: a text converts to a number
// only when it is one whole (trimmed, as a CSV cell), to a boolean only as true/false/1/0,
// to a date or time only when valid; an integer must fit its type; a floating-point value
// converts to an integer type only when it is a whole number in range. False with `why`
// ("'abc' does not convert to int") otherwise, the value then unchanged.
bool convertToType(QVariant &value, int typeId, QString &why);

// convertToType for the value-type code `valueType` (Qt 5's QVariant::Type number) as
// stored files and SqlColumn carry it.
bool convertToValueType(QVariant &value, int valueType, QString &why);

// True when `x` lies in the range of a signed 64-bit integer, so that a cast of its whole
// part is defined; false for NaN and the infinities.
bool inInt64Range(double x);

} // namespace sql
} // namespace kelvora

#endif
