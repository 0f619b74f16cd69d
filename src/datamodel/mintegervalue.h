#ifndef KELVORA_DATAMODEL_MINTEGERVALUE_H
#define KELVORA_DATAMODEL_MINTEGERVALUE_H

#include "kelvora_export.h"

#include <QVariant>

/// The values an integer value type holds: from `lowest` to `highest`.
struct MIntegerRange
{
    /// The smallest value, 0 for the unsigned types.
    qlonglong lowest = 0;
    /// The largest value.
    qulonglong highest = 0;
};

/// What convertToInteger found.
enum class MIntegerConversion
{
    /// The value now holds the integer in the asked type.
    Converted,
    /// The value is no whole number: a text that is not one integer in decimal digits, a
    /// fraction, NaN, an infinity, or a value of a type that is no number.
    NotAnInteger,
    /// The value is a whole number outside the range of the asked type.
    OutOfRange,
    /// The asked type is no integer type.
    NotAnIntegerType,
};

/// The range of the integer type `typeId` (a type id of the running Qt: int, uint, qlonglong,
/// qulonglong, short, ushort, long, ulong, char, signed char, uchar) in `range`; false, with
/// `range` unchanged, for a type that is none of them.
KELVORA_EXPORT bool integerRangeOf(int typeId, MIntegerRange &range);

/// Converts `value` in place to the integer type `typeId` (as integerRangeOf names them)
/// without ever wrapping or rounding: a text converts when it is one integer in decimal
/// digits with an optional sign (blanks around it ignored), a floating-point value when it
/// is a whole number, a boolean as 0 or 1, an integer of any type as itself; the result must
/// lie in the type's range. On any other result than Converted the value is unchanged.
KELVORA_EXPORT MIntegerConversion convertToInteger(QVariant &value, int typeId);

#endif
