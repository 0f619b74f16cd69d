#ifndef KELVORA_DECISION_CONDITION_P_H
#define KELVORA_DECISION_CONDITION_P_H

// How a decision item's condition compares a field value with its logic value. Not part of
// the public interface.

#include "decision/mdecisionitem.h"
#include "decision/variantaccess_p.h"
#include "internal/qtcompat_p.h"

#include <QVariant>

namespace kelvora::internal {

// A field value as a condition reads it: its integer form, else its double form, else none.
// Converting a value once gives what every condition on it compares.
struct ConditionOperand
{
    enum Kind : char
    {
        None,
        Integer,
        Real
    };

    Kind kind = None;
    qint64 integer = 0;
    double real = 0.0;
};

// A double's integer form: rounded half up; none when not finite or beyond 64 bits.
Q_ALWAYS_INLINE bool integerFromDouble(double d, qint64 &out)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return false;
    out = roundHalfUp(d);
    return true;
}

// Sets `a` to the operand a condition reads from `v`: the integer form as QVariant converts
// it (doubles rounded half up, text that is not an integer as 0), for values that have one;
// else the double form, for values that convert to a double; else none. Inline for the
// common cases, an int, a bool or a double, which are read in place; readOtherOperand() for
// the rest. Both write the operand field by field where it is kept: a whole operand built
// apart and copied in would be stored in pieces and loaded at once, which the processor
// cannot forward from its store buffer and makes the next test wait.
void readOtherOperand(const QVariant &v, ConditionOperand &a);
Q_ALWAYS_INLINE void readOperand(const QVariant &v, ConditionOperand &a)
{
    int i = 0;
    bool b = false;
    double d = 0.0;
    if (variantHoldsInt(v, i)) {
        a.integer = i;
    } else if (variantHoldsBool(v, b)) {
        a.integer = b ? 1 : 0;
    } else if (variantHoldsDouble(v, d)) {
        a.integer = 0;
        a.kind =
            integerFromDouble(d, a.integer) ? ConditionOperand::Integer : ConditionOperand::Real;
        a.real = d;
        return;
    } else {
        readOtherOperand(v, a);
        return;
    }
    a.kind = ConditionOperand::Integer;
    a.real = 0.0;
}

Q_ALWAYS_INLINE ConditionOperand conditionOperand(const QVariant &v)
{
    ConditionOperand a;
    readOperand(v, a);
    return a;
}

namespace condition {

template <typename T>
Q_ALWAYS_INLINE bool compareOrdered(MDecisionItem::DecLogicOptEnum op, T v, T t)
{
    switch (op) {
    case MDecisionItem::OptNotEqual:
        return !(v == t);
    case MDecisionItem::OptGreater:
        return v > t;
    case MDecisionItem::OptGreaterEqual:
        return v >= t;
    case MDecisionItem::OptLess:
        return v < t;
    case MDecisionItem::OptLessEqual:
        return v <= t;
    default:
        return v == t;
    }
}

// One switch, as integers are what conditions compare most.
Q_ALWAYS_INLINE bool compareInteger(MDecisionItem::DecLogicOptEnum op, qint64 v, qint64 t)
{
    switch (op) {
    case MDecisionItem::OptNotEqual:
        return v != t;
    case MDecisionItem::OptGreater:
        return v > t;
    case MDecisionItem::OptGreaterEqual:
        return v >= t;
    case MDecisionItem::OptLess:
        return v < t;
    case MDecisionItem::OptLessEqual:
        return v <= t;
    case MDecisionItem::OptBitAny:
        return (v & t) != 0;
    case MDecisionItem::OptBitNone:
        return (v & t) == 0;
    default:
        return v == t;
    }
}

} // namespace condition

// Whether `a`, the left operand, satisfies `op` against `logicValue`. Operators 1 to 5
// compare as named; the bit tests apply to integer forms (a double form tests equality under
// them); every other operator tests equality. With a NaN on either side only "!=" holds. An
// operand of no form satisfies nothing.
Q_ALWAYS_INLINE bool conditionHolds(MDecisionItem::DecLogicOptEnum op, const ConditionOperand &a,
                                    int logicValue)
{
    switch (a.kind) {
    case ConditionOperand::Integer:
        return condition::compareInteger(op, a.integer, logicValue);
    case ConditionOperand::Real:
        return condition::compareOrdered(op, a.real, double(logicValue));
    default:
        return false;
    }
}

} // namespace kelvora::internal

#endif
