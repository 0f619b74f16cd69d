// What the evaluation reads of a variant, the same whether the build reads QVariant's layout in
// place or goes through Qt's public interface: the expectations below hold for both builds
// (scripts/run-tests.sh runs these tests on both).
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "decision/variantaccess_p.h"

#include <QByteArray>
#include <QChar>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <limits>

using namespace decisiontest;
using namespace kelvora::internal;

// A type of the program's own.
struct OwnValue
{
    int value = 0;
    bool operator==(const OwnValue &other) const { return value == other.value; }
};
Q_DECLARE_METATYPE(OwnValue)

namespace {

enum class Held
{
    Nothing,
    Int,
    Double,
    Bool
};

struct VariantCase
{
    const char *name;
    QVariant (*make)();
    Held held;
    double number;
    bool text;
    bool trivial;
};

const VariantCase variantCases[] = {
    {"invalid", [] { return QVariant(); }, Held::Nothing, 0, false, true},
    {"int", [] { return QVariant(42); }, Held::Int, 42, false, true},
    {"int_min", [] { return QVariant(std::numeric_limits<int>::min()); }, Held::Int,
     double(std::numeric_limits<int>::min()), false, true},
    {"double", [] { return QVariant(-2.5); }, Held::Double, -2.5, false, true},
    {"bool_true", [] { return QVariant(true); }, Held::Bool, 1, false, true},
    {"bool_false", [] { return QVariant(false); }, Held::Bool, 0, false, true},
    {"uint", [] { return QVariant(7u); }, Held::Nothing, 0, false, true},
    {"longlong", [] { return QVariant(qlonglong(1) << 40); }, Held::Nothing, 0, false, true},
    {"ulonglong", [] { return QVariant(~qulonglong(0)); }, Held::Nothing, 0, false, true},
    {"char", [] { return QVariant(QChar(u'x')); }, Held::Nothing, 0, false, true},
    {"float", [] { return QVariant(1.5f); }, Held::Nothing, 0, false, false},
    {"text", [] { return QVariant(QStringLiteral("12")); }, Held::Nothing, 0, true, false},
    {"null_text", [] { return QVariant(QString()); }, Held::Nothing, 0, true, false},
    {"bytes", [] { return QVariant(QByteArray("12")); }, Held::Nothing, 0, false, false},
    {"list", [] { return QVariant(QVariantList{QVariant(1)}); }, Held::Nothing, 0, false, false},
    {"rect", [] { return QVariant(QRectF(1, 2, 3, 4)); }, Held::Nothing, 0, false, false},
    {"own_type", [] { return QVariant::fromValue(OwnValue{3}); }, Held::Nothing, 0, false, false},
};

class VariantReads : public ::testing::TestWithParam<VariantCase>
{
};

TEST_P(VariantReads, GiveTheValueOfItsOwnTypeOnly)
{
    const VariantCase &c = GetParam();
    const QVariant v = c.make();
    EXPECT_EQ(variantIsTrivial(v), c.trivial);
    int i = -1;
    double d = -1;
    bool b = false;
    EXPECT_EQ(variantHoldsInt(v, i), c.held == Held::Int);
    EXPECT_EQ(variantHoldsDouble(v, d), c.held == Held::Double);
    EXPECT_EQ(variantHoldsBool(v, b), c.held == Held::Bool);
    // What was not read is left as it was.
    EXPECT_EQ(i, c.held == Held::Int ? int(c.number) : -1);
    EXPECT_EQ(d, c.held == Held::Double ? c.number : -1);
    EXPECT_EQ(b, c.held == Held::Bool && c.number != 0);
    const QString *text = heldText(v);
    EXPECT_EQ(text != nullptr, c.text);
    if (text) {
        EXPECT_EQ(*text, v.toString());
    }
}

INSTANTIATE_TEST_SUITE_P(Types, VariantReads, ::testing::ValuesIn(variantCases),
                         [](const ::testing::TestParamInfo<VariantCase> &info) {
                             return std::string(info.param.name);
                         });

// What an assignment would give: the type, the value and its being null.
void expectSameAs(const QVariant &actual, const QVariant &expected)
{
    EXPECT_EQ(actual.userType(), expected.userType());
    EXPECT_EQ(actual.isNull(), expected.isNull());
    EXPECT_EQ(actual.isValid(), expected.isValid());
    EXPECT_TRUE(actual == expected);
}

TEST(VariantCopies, ACopyOfATrivialValueIsItsAssignment)
{
    for (const VariantCase &to : variantCases) {
        for (const VariantCase &from : variantCases) {
            if (!to.trivial || !from.trivial)
                continue;
            SCOPED_TRACE(std::string(from.name) + " over " + to.name);
            QVariant target = to.make();
            const QVariant source = from.make();
            EXPECT_EQ(sameTypeWord(target, source), target.userType() == source.userType());
            copyTrivialVariant(target, source);
            expectSameAs(target, source);
        }
    }
}

TEST(VariantCopies, TextIsSharedOnlyWhenItIsTheSameData)
{
    const QVariant text(QStringLiteral("abc"));
    const QVariant copy = text;
    const QVariant equalText(QString::fromLatin1("abc"));
    const QVariant empty(QStringLiteral(""));
    const QVariant null(QString{});
    const QVariant nullCopy = null;
    const QVariant number(3);
    const struct
    {
        const char *name;
        const QVariant &a;
        const QVariant &b;
        bool shared;
    } cases[] = {
        {"a copy", text, copy, true},
        {"the same characters apart", text, equalText, false},
        {"null and empty", null, empty, false},
        {"empty and null", empty, null, false},
        {"a null copy", null, nullCopy, true},
        {"text and a number", text, number, false},
        {"a number and text", number, text, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only a read in place recognises a copy; an assignment gives the same otherwise.
        EXPECT_EQ(sharesText(c.a, c.b), c.shared && variantReadsInPlace);
        // A copy may differ in bytes of padding.
        if (!c.shared) {
            EXPECT_FALSE(sameVariantBytes(c.a, c.b));
        }
    }
}

// The value an item keeps after each test is what the record held, whatever it held before:
// the path that copies trivial values in one block, the one that keeps shared text and the
// assignment agree.
TEST(VariantCopies, TheItemKeepsWhatTheRecordHolds)
{
    for (const VariantCase &before : variantCases) {
        for (const VariantCase &after : variantCases) {
            SCOPED_TRACE(std::string(before.name) + " then " + after.name);
            MColorDecision d;
            d.GetData()->DataType().AddStringField(QStringLiteral("Level"));
            MColorDecisionItem *item = addItem(d, QStringLiteral("Level"),
                                               MDecisionItem::OptGreater, 0, QStringLiteral("red"));
            setValue(d, QStringLiteral("Level"), before.make());
            d.GetColor();
            expectSameAs(item->GetDataValue(), before.make());
            setValue(d, QStringLiteral("Level"), after.make());
            d.GetColor();
            expectSameAs(item->GetDataValue(), after.make());
        }
    }
}

} // namespace
