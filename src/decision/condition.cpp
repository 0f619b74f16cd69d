#include "decision/condition_p.h"

#include "internal/qtcompat_p.h"

#include <limits>

namespace kelvora::internal {

namespace {

// The integer form of a value of any other type than int and double.
bool integerForm(const QVariant &v, qint64 &out)
{
    switch (v.userType()) {
    case QMetaType::Float:
        return integerFromDouble(v.toDouble(), out);
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        break;
    case QMetaType::Bool:
    case QMetaType::QString:
        // Both Qts convert these to integers; the common cases need not ask.
        break;
    default:
        if (!canConvertVariant(v, QMetaType::Int))
            return false;
        break;
    }
    out = v.toLongLong();
    return true;
}

} // namespace

void readOtherOperand(const QVariant &v, ConditionOperand &a)
{
    a.kind = ConditionOperand::None;
    a.integer = 0;
    a.real = 0.0;
    if (integerForm(v, a.integer)) {
        a.kind = ConditionOperand::Integer;
    } else if (canConvertVariant(v, QMetaType::Double)) {
        a.kind = ConditionOperand::Real;
        a.real = v.toDouble();
    }
}

} // namespace kelvora::internal
