// Integer conversion without wrapping: texts, floating-point values, booleans and integers of
// every width into each integer type, at and beyond the ends of its range.
#include "datamodel/mintegervalue.h"

#include <QDate>
#include <QMetaType>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One conversion to try: `type` is the QMetaType id of the target. `result` is left empty where no
// conversion is expected, and is not looked at then.
struct IntegerCase
{
    const char *name;
    QVariant value;
    int type;
    MIntegerConversion expected;
    // The value after a conversion; for the others, the value given stays.
    QVariant result;
};

TEST(IntegerValue, ConvertsWithoutWrappingOrRounding)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    using C = MIntegerConversion;
    // OutOfRange means a whole number that does not fit, even one too long for 64 bits, while
    // NotAnInteger covers everything that is no finite whole number. Text has to be plain decimal
    // digits with an optional sign, so "1.0" is refused although the double 3.0 converts. The
    // powers of two probe the range ends: the highest qlonglong, 2^63 - 1, has no exact double and
    // rounds up to 2^63, so a check against that rounded limit would wrongly let 2^63 through.
    const IntegerCase cases[] = {
        {"text", QStringLiteral("42"), QMetaType::Int, C::Converted, QVariant(42)},
        {"text with blanks and sign", QStringLiteral(" -7 "), QMetaType::Int, C::Converted,
         QVariant(-7)},
        {"text with plus", QStringLiteral("+5"), QMetaType::UInt, C::Converted, QVariant(5u)},
        {"minus zero", QStringLiteral("-0"), QMetaType::UShort, C::Converted,
         QVariant::fromValue(ushort(0))},
        {"int above", QStringLiteral("2147483648"), QMetaType::Int, C::OutOfRange, {}},
        {"int below", QStringLiteral("-2147483649"), QMetaType::Int, C::OutOfRange, {}},
        {"int lowest", QStringLiteral("-2147483648"), QMetaType::Int, C::Converted,
         QVariant(std::numeric_limits<int>::min())},
        {"negative unsigned", QStringLiteral("-1"), QMetaType::UInt, C::OutOfRange, {}},
        {"beyond 64 bits",
         QStringLiteral("99999999999999999999"),
         QMetaType::LongLong,
         C::OutOfRange,
         {}},
        {"below 64 bits",
         QStringLiteral("-99999999999999999999"),
         QMetaType::ULongLong,
         C::OutOfRange,
         {}},
        {"unsigned 64-bit highest", QStringLiteral("18446744073709551615"), QMetaType::ULongLong,
         C::Converted, QVariant(std::numeric_limits<qulonglong>::max())},
        {"exponent", QStringLiteral("1e2"), QMetaType::Int, C::NotAnInteger, {}},
        {"fraction text", QStringLiteral("1.0"), QMetaType::Int, C::NotAnInteger, {}},
        {"hexadecimal", QStringLiteral("0x10"), QMetaType::Int, C::NotAnInteger, {}},
        {"empty text", QStringLiteral(""), QMetaType::Int, C::NotAnInteger, {}},
        {"sign alone", QStringLiteral("-"), QMetaType::Int, C::NotAnInteger, {}},
        {"word", QStringLiteral("abc"), QMetaType::Int, C::NotAnInteger, {}},
        {"whole double", QVariant(3.0), QMetaType::Short, C::Converted,
         QVariant::fromValue(short(3))},
        {"fraction", QVariant(1.5), QMetaType::Int, C::NotAnInteger, {}},
        {"NaN", QVariant(nan), QMetaType::LongLong, C::NotAnInteger, {}},
        {"infinity", QVariant(inf), QMetaType::LongLong, C::NotAnInteger, {}},
        {"2^63 signed", QVariant(9223372036854775808.0), QMetaType::LongLong, C::OutOfRange, {}},
        {"2^63 unsigned", QVariant(9223372036854775808.0), QMetaType::ULongLong, C::Converted,
         QVariant(qulonglong(1) << 63)},
        {"2^64", QVariant(18446744073709551616.0), QMetaType::ULongLong, C::OutOfRange, {}},
        {"-2^63", QVariant(-9223372036854775808.0), QMetaType::LongLong, C::Converted,
         QVariant(std::numeric_limits<qlonglong>::min())},
        {"below -2^63", QVariant(-1e19), QMetaType::LongLong, C::OutOfRange, {}},
        {"boolean", QVariant(true), QMetaType::UChar, C::Converted, QVariant::fromValue(uchar(1))},
        {"negative to unsigned", QVariant(qlonglong(-1)), QMetaType::UShort, C::OutOfRange, {}},
        {"unsigned highest to signed",
         QVariant(std::numeric_limits<qulonglong>::max()),
         QMetaType::LongLong,
         C::OutOfRange,
         {}},
        {"signed char above", QVariant(200), QMetaType::SChar, C::OutOfRange, {}},
        {"unsigned char", QVariant(200), QMetaType::UChar, C::Converted,
         QVariant::fromValue(uchar(200))},
        {"date", QVariant(QDate(2026, 1, 3)), QMetaType::Int, C::NotAnInteger, {}},
        {"not an integer type", QStringLiteral("5"), QMetaType::Double, C::NotAnIntegerType, {}},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion works in place, so it gets a copy and the original stays available for
        // comparison.
        QVariant value = c.value;
        EXPECT_EQ(convertToInteger(value, c.type), c.expected);
        if (c.expected != C::Converted) {
            // A refused value must keep both its type and its content. Comparing the content as
            // text also works for NaN, which does not equal itself.
            EXPECT_EQ(value.userType(), c.value.userType());
            EXPECT_EQ(value.toString(), c.value.toString());
            continue;
        }
        // The type is checked on its own because QVariant may compare numbers of different types
        // as equal, so an int 3 could pass for the short 3.
        EXPECT_EQ(value.userType(), c.type);
        EXPECT_EQ(value, c.result);
    }
}

TEST(IntegerValue, RangesOfTheIntegerTypes)
{
    // `lowest` is signed and `highest` unsigned, so that one pair can hold both -2^63 of LongLong
    // and 2^64 - 1 of ULongLong. Where `integer` is false, the two hold the values the range had
    // before the call.
    struct Case
    {
        int type;
        bool integer;
        qlonglong lowest;
        qulonglong highest;
    };
    const Case cases[] = {
        {QMetaType::Short, true, -32768, 32767},
        {QMetaType::UShort, true, 0, 65535},
        {QMetaType::Int, true, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
        {QMetaType::LongLong, true, std::numeric_limits<qlonglong>::min(),
         qulonglong(std::numeric_limits<qlonglong>::max())},
        {QMetaType::ULongLong, true, 0, std::numeric_limits<qulonglong>::max()},
        {QMetaType::SChar, true, -128, 127},
        {QMetaType::UChar, true, 0, 255},
        {QMetaType::Double, false, 1, 2},
        {QMetaType::QString, false, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The preset 1 and 2 match no integer type in the table, so a range that was not filled in
        // shows up. For Double and QString they must still be there after the call, which returns
        // false.
        MIntegerRange range{1, 2};
        EXPECT_EQ(integerRangeOf(c.type, range), c.integer);
        EXPECT_EQ(range.lowest, c.lowest);
        EXPECT_EQ(range.highest, c.highest);
    }
}

} // namespace
