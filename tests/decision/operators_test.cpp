// Operators of decision items against field values of every kind, and what IsOk needs.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <gtest/gtest.h>
#include <limits>

using namespace decisiontest;

namespace {

// Checks how a decision item judges a field value, mostly through IsOk. Rows of value, operator
// number, logic value and expected result run through one parameterised test that builds a new
// decision for each row. The remaining tests take single items through missing inputs, description
// text, the pairing of color and name, and the group link. Where a decision is used, addItem lists
// the field first and setValue then fills the record that IsOk reads.
struct OperatorCase
{
    const char *what;
    QVariant value;
    // A plain number, not the enum, so that rows can also hold values such as 42 and 255 that name
    // no operator.
    int op;
    int logicValue;
    bool holds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OperatorCase. Without it a failing row would be shown as raw bytes instead of its description.
void PrintTo(const OperatorCase &c, std::ostream *os)
{
    *os << c.what;
}

class Operators : public ::testing::TestWithParam<OperatorCase>
{
};

TEST_P(Operators, ComparesFieldValueWithLogicValue)
{
    const OperatorCase &c = GetParam();
    MColorDecision d;
    MColorDecisionItem *item =
        addItem(d, QStringLiteral("Level"), Opt(c.op), c.logicValue, QStringLiteral("#ff0000"));
    setValue(d, QStringLiteral("Level"), c.value);
    EXPECT_EQ(item->IsOk(), c.holds);
    // The comparison may round or convert, but the kept value must retain its type: 2.6 is
    // compared as 3 and still reads back as a double.
    EXPECT_EQ(item->GetDataValue().userType(), c.value.userType());
}

// NaN equals nothing, so != holds and == fails. Bit-none falls back to equality for it and fails
// too, although a whole number with logic value 0 would pass.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Doubles round to the nearest whole number, halves upward: -2.5 becomes -2, and 2.6 becomes 3,
// which shares bit 2 with the logic value 2. Text is not rounded: "2.6" counts as 0. Integers must
// be compared in full width and with their sign: 4294967301 has 5 in its low 32 bits yet is not 5,
// and the largest qulonglong has the same bits as -1 yet differs from it. An invalid value fails
// even !=.
INSTANTIATE_TEST_SUITE_P(
    ValueKinds, Operators,
    ::testing::Values(
        OperatorCase{"int 5 == 5", 5, 0, 5, true}, OperatorCase{"int 5 == 4", 5, 0, 4, false},
        OperatorCase{"int 5 != 4", 5, 1, 4, true}, OperatorCase{"int 5 != 5", 5, 1, 5, false},
        OperatorCase{"int 6 > 5", 6, 2, 5, true}, OperatorCase{"int 5 > 5", 5, 2, 5, false},
        OperatorCase{"int 5 >= 5", 5, 3, 5, true}, OperatorCase{"int 4 >= 5", 4, 3, 5, false},
        OperatorCase{"int 4 < 5", 4, 4, 5, true}, OperatorCase{"int 5 < 5", 5, 4, 5, false},
        OperatorCase{"int 5 <= 5", 5, 5, 5, true}, OperatorCase{"int 6 <= 5", 6, 5, 5, false},
        OperatorCase{"int && is equality", 6, 6, 6, true},
        OperatorCase{"int && is not logical", 6, 6, 1, false},
        OperatorCase{"int || is equality", 7, 7, 7, true},
        OperatorCase{"int || is not logical", 1, 7, 0, false},
        OperatorCase{"int 6 bit-any 4", 6, 8, 4, true},
        OperatorCase{"int 1 bit-any 4", 1, 8, 4, false},
        OperatorCase{"int 6 bit-none 4", 6, 9, 4, false},
        OperatorCase{"int 1 bit-none 4", 1, 9, 4, true},
        OperatorCase{"unknown operator 42 is equality", 5, 42, 5, true},
        OperatorCase{"unknown operator 255 is equality", 5, 255, 4, false},
        OperatorCase{"negative logic value", -1, 0, -1, true},
        OperatorCase{"double 2.6 rounds up for >=", 2.6, 3, 3, true},
        OperatorCase{"double 2.4 rounds down for >=", 2.4, 3, 3, false},
        OperatorCase{"double 2.5 rounds half up", 2.5, 0, 3, true},
        OperatorCase{"double -2.5 rounds half up", -2.5, 0, -2, true},
        OperatorCase{"double 2.6 bit-any 2 on the rounded value", 2.6, 8, 2, true},
        OperatorCase{"NaN != 0", nan, 1, 0, true}, OperatorCase{"NaN == 0", nan, 0, 0, false},
        OperatorCase{"NaN > 0", nan, 2, 0, false},
        OperatorCase{"NaN bit-none tests equality", nan, 9, 0, false},
        OperatorCase{"+inf > 80", inf, 2, 80, true}, OperatorCase{"-inf < 0", -inf, 4, 0, true},
        OperatorCase{"1e30 beyond 64 bits > 80", 1e30, 2, 80, true},
        OperatorCase{"numeric text 85 >= 80", QStringLiteral("85"), 3, 80, true},
        OperatorCase{"numeric text 3000000000 > 80", QStringLiteral("3000000000"), 2, 80, true},
        OperatorCase{"decimal text converts to 0", QStringLiteral("2.6"), 0, 0, true},
        OperatorCase{"text converts to 0", QStringLiteral("abc"), 0, 0, true},
        OperatorCase{"text is not 1", QStringLiteral("abc"), 0, 1, false},
        OperatorCase{"text > -1", QStringLiteral("abc"), 2, -1, true},
        OperatorCase{"bool true == 1", true, 0, 1, true},
        OperatorCase{"bool false == 0", false, 0, 0, true},
        OperatorCase{"invalid value fails ==", QVariant(), 0, 0, false},
        OperatorCase{"invalid value fails !=", QVariant(), 1, 0, false},
        OperatorCase{"qlonglong 3000000000 > 80", qlonglong(3000000000LL), 2, 80, true},
        OperatorCase{"qlonglong 2^32+5 is not 5", qlonglong(4294967301LL), 0, 5, false},
        OperatorCase{"qlonglong -3000000000 < 0", qlonglong(-3000000000LL), 4, 0, true},
        OperatorCase{"qlonglong high bits bit-any", qlonglong(0x100000004LL), 8, 4, true},
        OperatorCase{"qulonglong 3000000000 > 80", qulonglong(3000000000ULL), 2, 80, true},
        OperatorCase{"qulonglong max > 80", std::numeric_limits<qulonglong>::max(), 2, 80, true},
        OperatorCase{"qulonglong max is not -1", std::numeric_limits<qulonglong>::max(), 0, -1,
                     false}));

TEST(OperatorText, GivesTheTextOfEachOperator)
{
    // Indexed by operator number. The two bit operators, 8 and 9, have no text, which also shows
    // in the descriptions GetExpDesc builds.
    const char *texts[] = {"==", "!=", ">", ">=", "<", "<=", "&&", "||", "", ""};
    for (int op = 0; op < 10; ++op)
        EXPECT_EQ(MDecisionItem::LogicOptToString(Opt(op)), QLatin1String(texts[op])) << op;
    EXPECT_TRUE(MDecisionItem::LogicOptToString(Opt(200)).isEmpty());
}

TEST(IsOk, FailsWithoutWhatItNeeds)
{
    MColorDecisionItem unbound(nullptr, false);
    EXPECT_FALSE(unbound.IsOk());

    MColorDecision d;
    MColorDecisionItem *item =
        addItem(d, QStringLiteral("Level"), MDecisionItem::OptEqual, 0, QString());
    EXPECT_FALSE(item->IsOk()) << "no record";

    setValue(d, QStringLiteral("Level"), 0);
    // Shows that 0 == 0 holds once everything is in place, so each later failure comes from the
    // part taken away.
    ASSERT_TRUE(item->IsOk());
    d.GetData()->Clear();
    // The record is filled again so that the next failure is due to the removed field and not to
    // an empty data set.
    setValue(d, QStringLiteral("Level"), 0);
    d.GetData()->DataType().RemoveField(item->GetField(), false);
    EXPECT_FALSE(item->IsOk()) << "field not in the data type";

    item->RemoveField();
    EXPECT_EQ(item->GetField(), nullptr);
    EXPECT_FALSE(item->IsOk()) << "no field definition";
}

TEST(IsOk, KeepsTheLastFetchedValueWhenThereIsNoRecord)
{
    MColorDecision d;
    MColorDecisionItem *item =
        addItem(d, QStringLiteral("Level"), MDecisionItem::OptEqual, 7, QString());
    setValue(d, QStringLiteral("Level"), 7);
    ASSERT_TRUE(item->IsOk());
    d.GetData()->Clear();
    // The kept value 7 still equals the logic value 7, so only the missing record can make this
    // fail. A false result therefore does not mean that GetDataValue is empty or fresh.
    EXPECT_FALSE(item->IsOk());
    EXPECT_EQ(item->GetDataValue(), QVariant(7));
}

TEST(IsOk, UsesTheFieldDefaultForAValueTheRecordLacks)
{
    MColorDecision d;
    addItem(d, QStringLiteral("First"), MDecisionItem::OptEqual, 0, QString());
    MColorDecisionItem *second =
        addItem(d, QStringLiteral("Second"), MDecisionItem::OptEqual, 7, QString());
    second->GetField()->defaultValue = QStringLiteral("7");
    // Filling only First creates a record without a value for Second. With no record at all the
    // default would not help, as IsOk would fail first.
    setValue(d, QStringLiteral("First"), 1);
    EXPECT_TRUE(second->IsOk());
}

TEST(ExpDesc, DescribesConditionAndColor)
{
    MColorDecisionItem item(nullptr, false);
    item.GetField()->name = QStringLiteral("LT101");
    item.GetField()->alias = QStringLiteral("Level");
    item.SetLogicOpt(MDecisionItem::OptGreaterEqual);
    item.SetLogicValue(80);
    item.SetColor(QStringLiteral("#ff0000"));
    EXPECT_EQ(item.GetExpDesc(true), QStringLiteral("Level>=80,#ff0000"));
    // The argument decides whether operator and logic value are included; the alias stands for the
    // field in both forms.
    EXPECT_EQ(item.GetExpDesc(false), QStringLiteral("Level,#ff0000"));
    item.SetLogicOpt(MDecisionItem::OptBitAny);
    item.SetLogicValue(4);
    // Bit-any has no operator text, so alias and logic value run together.
    EXPECT_EQ(item.GetExpDesc(true), QStringLiteral("Level4,#ff0000"));
    item.SetName(QStringLiteral("High"));
    EXPECT_EQ(item.GetExpDesc(false), QStringLiteral("High,#ff0000"));
    item.GetField()->alias.clear();
    // The item's name replaces the field only in the short form. The long form ignores "High" and,
    // with the alias empty, joins the field name LT101 and the value 4.
    EXPECT_EQ(item.GetExpDesc(true), QStringLiteral("LT1014,#ff0000"));
}

TEST(ColorItem, KeepsColorAndNameConsistent)
{
    MColorDecisionItem item(nullptr, false);
    item.SetColorValue(Qt::red);
    EXPECT_EQ(item.GetValue(), QVariant(QStringLiteral("#ff0000")));
    item.SetColorValue(QColor());
    // QColor's own name() gives "#000000" for an invalid color, so the item has to handle this
    // case apart, or no color would turn into black.
    EXPECT_EQ(item.GetValue().toString(), QString());
    item.SetColor(QStringLiteral("#00ff00"));
    EXPECT_EQ(item.GetColor(), QColor(Qt::green));
    item.SetColor(QString());
    EXPECT_FALSE(item.GetColor().isValid());
    // Even with empty text the value stays a string and does not become an invalid QVariant.
    EXPECT_EQ(item.GetValue().userType(), int(QMetaType::QString));
    item.SetColor(QStringLiteral("no such color"));
    EXPECT_FALSE(item.GetColor().isValid());
    // Text that gives no color is kept as it was set, so the value can be non-empty while the
    // color is invalid.
    EXPECT_EQ(item.GetValue().toString(), QStringLiteral("no such color"));
}

TEST(GroupLink, SetterAndFlagAreSeparate)
{
    MColorDecisionItem a(nullptr, false);
    MColorDecisionItem b(nullptr, false);
    a.SetGroupItem(&b);
    EXPECT_TRUE(a.IsGroupItem());
    a.SetIsGroupItem(false);
    // Setting a link raises the flag, but lowering the flag leaves the link, so a false
    // IsGroupItem does not imply a null GetGroupItem.
    EXPECT_EQ(a.GetGroupItem(), &b);
    a.SetGroupItem(nullptr);
    EXPECT_FALSE(a.IsGroupItem());
}

} // namespace
