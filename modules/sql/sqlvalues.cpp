#include "sqlvalues_p.h"

#include "internal/qtcompat_p.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

#include <cmath>
#include <limits>

namespace kelvora {
namespace sql {

namespace {

// The values an integer type holds.
struct IntegerRange
{
    int type;
    qlonglong lowest;
    qulonglong highest;
};

template <typename T> constexpr IntegerRange rangeOf(int type)
{
    return {type, qlonglong(std::numeric_limits<T>::min()),
            qulonglong(std::numeric_limits<T>::max())};
}

const IntegerRange integerRanges[] = {
    rangeOf<int>(QMetaType::Int),
    rangeOf<uint>(QMetaType::UInt),
    rangeOf<qlonglong>(QMetaType::LongLong),
    rangeOf<qulonglong>(QMetaType::ULongLong),
    rangeOf<short>(QMetaType::Short),
    rangeOf<ushort>(QMetaType::UShort),
};

const IntegerRange *integerRange(int typeId)
{
    for (const IntegerRange &r : integerRanges) {
        if (r.type == typeId)
            return &r;
    }
    return nullptr;
}

QString typeName(int typeId)
{
    return QString::fromLatin1(QMetaType(typeId).name());
}

// The value for a message: a text quoted and cut to a readable length.
QString shown(const QVariant &value)
{
    constexpr int longest = 40;
    if (value.userType() != QMetaType::QString)
        return value.toString();
    QString text = value.toString();
    if (text.size() > longest)
        text = text.left(longest) + QStringLiteral("...");
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool isInteger(int typeId)
{
    return typeId == QMetaType::Int || typeId == QMetaType::UInt || typeId == QMetaType::LongLong ||
           typeId == QMetaType::ULongLong || typeId == QMetaType::Short ||
           typeId == QMetaType::UShort;
}

// An integer of any signedness as a value of `range`'s type; false when out of range.
bool fitInteger(bool negative, qlonglong n, qulonglong u, const IntegerRange &range,
                QVariant &result)
{
    if (negative ? n < range.lowest : u > range.highest)
        return false;
    result = negative ? QVariant(n) : QVariant(u);
    return kelvora::internal::convertVariant(result, range.type);
}

bool integerFromText(const QString &text, const IntegerRange &range, QVariant &result)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('-'))) {
        const qlonglong n = t.toLongLong(&ok);
        return ok && fitInteger(n < 0, n, qulonglong(n), range, result);
    }
    const qulonglong u = t.toULongLong(&ok);
    return ok && fitInteger(false, 0, u, range, result);
}

bool integerFromDouble(double x, const IntegerRange &range, QVariant &result)
{
    if (!std::isfinite(x) || std::trunc(x) != x)
        return false;
    // 2^64 is an exact double; the range checks run before any cast.
    if (x < 0)
        return inInt64Range(x) && fitInteger(true, qlonglong(x), 0, range, result);
    return x < 18446744073709551616.0 && fitInteger(false, 0, qulonglong(x), range, result);
}

bool toInteger(const QVariant &value, const IntegerRange &range, QVariant &result)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return fitInteger(false, 0, value.toBool() ? 1 : 0, range, result);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
        const qlonglong n = value.toLongLong();
        return fitInteger(n < 0, n, qulonglong(n), range, result);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return fitInteger(false, 0, value.toULongLong(), range, result);
    case QMetaType::Double:
    case QMetaType::Float:
        return integerFromDouble(value.toDouble(), range, result);
    case QMetaType::QString:
        return integerFromText(value.toString(), range, result);
    default:
        return false;
    }
}

bool toDouble(const QVariant &value, QVariant &result)
{
    const int type = value.userType();
    if (type == QMetaType::QString) {
        bool ok = false;
        const double x = value.toString().trimmed().toDouble(&ok);
        result = x;
        return ok;
    }
    if (type != QMetaType::Float && type != QMetaType::Bool && !isInteger(type))
        return false;
    result = value.toDouble();
    return true;
}

bool toBool(const QVariant &value, QVariant &result)
{
    const int type = value.userType();
    if (isInteger(type)) {
        result = value.toLongLong() != 0;
        return true;
    }
    if (type != QMetaType::QString)
        return false;
    const QString t = value.toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        result = true;
    else if (t == QLatin1String("false") || t == QLatin1String("0"))
        result = false;
    else
        return false;
    return true;
}

bool isValidTime(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QDate:
        return value.toDate().isValid();
    case QMetaType::QTime:
        return value.toTime().isValid();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid();
    default:
        return true;
    }
}

bool convertWhole(const QVariant &value, int typeId, QVariant &result)
{
    if (const IntegerRange *range = integerRange(typeId))
        return toInteger(value, *range, result);
    if (typeId == QMetaType::Double)
        return toDouble(value, result);
    if (typeId == QMetaType::Bool)
        return toBool(value, result);
    result = value;
    if (!kelvora::internal::convertVariant(result, typeId))
        return false;
    return isValidTime(result);
}

} // namespace

bool convertToType(QVariant &value, int typeId, QString &why)
{
    if (value.isNull()) {
        value = QVariant();
        return true;
    }
    if (typeId == 0 || value.userType() == typeId)
        return true;
    QVariant result;
    if (!convertWhole(value, typeId, result)) {
        why = QStringLiteral("%1 does not convert to %2").arg(shown(value), typeName(typeId));
        return false;
    }
    value = result;
    return true;
}

bool convertToValueType(QVariant &value, int valueType)
{
    QString why;
    return convertToType(value, kelvora::internal::typeIdFromQt5Number(valueType), why);
}

bool inInt64Range(double x)
{
    // -2^63 and 2^63 are exact doubles.
    return x >= -9223372036854775808.0 && x < 9223372036854775808.0;
}

} // namespace sql
} // namespace kelvora
