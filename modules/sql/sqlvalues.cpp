/*
 * Turns a value as a driver gave it into the type a column asks for, or refuses with a message
 * rather than guess. convertToValueType maps a stored type number and hands over to convertToType,
 * which settles NULL and values already of the type and passes the rest to convertWhole. There
 * integers are tried first, doubles and booleans follow rules of their own, and other types go to
 * convertVariant. The caller's value is replaced only after a success.
 */
#include "sqlvalues_p.h"

#include "internal/qtcompat_p.h"

#include <datamodel/mintegervalue.h>

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

namespace kelvora {
namespace sql {

namespace {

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

// True for a value of an integer type.
bool isInteger(int typeId)
{
    MIntegerRange range;
    return integerRangeOf(typeId, range);
}

bool toDouble(const QVariant &value, QVariant &result)
{
    const int type = value.userType();
    if (type == QMetaType::QString) {
        // The whole trimmed text must parse: " 1.5 " gives 1.5, while "1.5 kg" and an empty text
        // fail.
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
        // Any integer but 0 is true, so the number 2 converts while the text "2" is refused below.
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
    result = value;
    const MIntegerConversion integer = convertToInteger(result, typeId);
    if (integer != MIntegerConversion::NotAnIntegerType)
        return integer == MIntegerConversion::Converted;
    if (typeId == QMetaType::Double)
        return toDouble(value, result);
    if (typeId == QMetaType::Bool)
        return toBool(value, result);
    // Starts again from the input, since the integer attempt worked on `result` in place.
    result = value;
    if (!kelvora::internal::convertVariant(result, typeId))
        return false;
    return isValidTime(result);
}

} // namespace

bool convertToType(QVariant &value, int typeId, QString &why)
{
    // Comes before the type check, so that a typed NULL loses its type too.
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

bool convertToValueType(QVariant &value, int valueType, QString &why)
{
    return convertToType(value, kelvora::internal::typeIdFromQt5Number(valueType), why);
}

// The upper bound is excluded: 2^63 is one more than the largest signed value. NaN fails since its
// comparisons are false.
bool inInt64Range(double x)
{
    // -2^63 and 2^63 are exact doubles.
    return x >= -9223372036854775808.0 && x < 9223372036854775808.0;
}

} // namespace sql
} // namespace kelvora
