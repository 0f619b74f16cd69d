/*
 * Converts a QVariant to a chosen integer type in two stages, so that no source type needs its own
 * code for each target. The target's range is looked up first, then the source is reduced to a
 * `Whole`, and `fit` compares that with the range before Qt converts anything. Failures travel
 * back as the enum value of the stage that found them, and the caller's variant is assigned only
 * after the last stage succeeds.
 */
#include "datamodel/mintegervalue.h"

#include "internal/qtcompat_p.h"

#include <QMetaType>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct TypeRange
{
    int type;
    qlonglong lowest;
    qulonglong highest;
};

template <typename T> constexpr TypeRange rangeOf(int type)
{
    // The bounds differ in signedness because no single 64-bit type holds both -2^63 and 2^64 - 1.
    return {type, qlonglong(std::numeric_limits<T>::min()),
            qulonglong(std::numeric_limits<T>::max())};
}

// The limits come from the building platform, so `long` may be 32 or 64 bits wide and `char` may
// start at 0 or at -128.
const TypeRange typeRanges[] = {
    rangeOf<int>(QMetaType::Int),
    rangeOf<uint>(QMetaType::UInt),
    rangeOf<qlonglong>(QMetaType::LongLong),
    rangeOf<qulonglong>(QMetaType::ULongLong),
    rangeOf<short>(QMetaType::Short),
    rangeOf<ushort>(QMetaType::UShort),
    rangeOf<long>(QMetaType::Long),
    rangeOf<ulong>(QMetaType::ULong),
    rangeOf<char>(QMetaType::Char),
    rangeOf<signed char>(QMetaType::SChar),
    rangeOf<uchar>(QMetaType::UChar),
};

// A whole number as its sign and magnitude, the magnitude up to 2^64 - 1.
struct Whole
{
    bool negative = false;
    // The value when negative, else unused.
    qlonglong n = 0;
    // The value when not negative.
    qulonglong u = 0;
};

MIntegerConversion fit(const Whole &whole, int typeId, const MIntegerRange &range, QVariant &value)
{
    // Each sign needs only one bound, as no `lowest` is above 0. For uint, -1 fails on -1 < 0 and
    // 4294967296 fails on being above 4294967295; a comparison of mixed signedness would turn -1
    // into a huge number.
    if (whole.negative ? whole.n < range.lowest : whole.u > range.highest)
        return MIntegerConversion::OutOfRange;
    QVariant result = whole.negative ? QVariant(whole.n) : QVariant(whole.u);
    // Works on a copy, so a failed conversion leaves the caller's value as it was.
    if (!kelvora::internal::convertVariant(result, typeId))
        return MIntegerConversion::NotAnInteger;
    value = result;
    return MIntegerConversion::Converted;
}

// Accepts ASCII digits after at most one sign; "", "-" and "+-5" fail. Checking this first means a
// later parse can fail only by overflow, which `wholeFromText` relies on to report OutOfRange.
bool isDigits(const QString &text)
{
    const int start =
        text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (text.size() <= start)
        return false;
    return std::all_of(text.begin() + start, text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// A text of decimal digits; a number of them beyond 64 bits is out of every range.
MIntegerConversion wholeFromText(const QString &text, Whole &whole)
{
    const QString t = text.trimmed();
    if (!isDigits(t))
        return MIntegerConversion::NotAnInteger;
    bool ok = false;
    if (t.startsWith(QLatin1Char('-'))) {
        whole.n = t.toLongLong(&ok);
        // "-0" parses to 0 and so counts as not negative, with `u` as its value.
        whole.negative = whole.n < 0;
        whole.u = 0;
    } else {
        whole.u = (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toULongLong(&ok);
    }
    return ok ? MIntegerConversion::Converted : MIntegerConversion::OutOfRange;
}

MIntegerConversion wholeFromDouble(double x, Whole &whole)
{
    if (!std::isfinite(x) || std::trunc(x) != x)
        return MIntegerConversion::NotAnInteger;
    // -2^63 and 2^64 are exact doubles; the range checks run before any cast.
    if (x < 0) {
        if (x < -9223372036854775808.0)
            return MIntegerConversion::OutOfRange;
        whole.negative = true;
        whole.n = qlonglong(x);
        return MIntegerConversion::Converted;
    }
    // The bound itself is excluded here, since 2^64 is one more than qulonglong holds, while -2^63
    // above still fits qlonglong.
    if (x >= 18446744073709551616.0)
        return MIntegerConversion::OutOfRange;
    whole.u = qulonglong(x);
    return MIntegerConversion::Converted;
}

MIntegerConversion wholeOf(const QVariant &value, Whole &whole)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        whole.u = value.toBool() ? 1 : 0;
        return MIntegerConversion::Converted;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        whole.n = value.toLongLong();
        whole.negative = whole.n < 0;
        // For a negative `n` this wraps, harmlessly, as `fit` then reads only `n`.
        whole.u = qulonglong(whole.n);
        return MIntegerConversion::Converted;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        whole.u = value.toULongLong();
        return MIntegerConversion::Converted;
    case QMetaType::Double:
    case QMetaType::Float:
        return wholeFromDouble(value.toDouble(), whole);
    case QMetaType::QString:
        return wholeFromText(value.toString(), whole);
    default:
        return MIntegerConversion::NotAnInteger;
    }
}

} // namespace

bool integerRangeOf(int typeId, MIntegerRange &range)
{
    for (const TypeRange &r : typeRanges) {
        if (r.type == typeId) {
            range.lowest = r.lowest;
            range.highest = r.highest;
            return true;
        }
    }
    return false;
}

MIntegerConversion convertToInteger(QVariant &value, int typeId)
{
    MIntegerRange range;
    if (!integerRangeOf(typeId, range))
        return MIntegerConversion::NotAnIntegerType;
    Whole whole;
    const MIntegerConversion found = wholeOf(value, whole);
    if (found != MIntegerConversion::Converted)
        return found;
    return fit(whole, typeId, range, value);
}
