// What the evaluation of a decision of the library's own classes keeps between evaluations
// must not hide a derived class's overrides, nor the color an item's name gives.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <gtest/gtest.h>

using namespace decisiontest;

namespace {

// Its items test another data set than the decision's own.
class ForeignDataDecision : public MColorDecision
{
public:
    MDataSet *GetData() override { return &foreign; }

    MDataSet foreign;
};

TEST(Evaluation, ADerivedDecisionIsEvaluatedThroughItsOverrides)
{
    ForeignDataDecision d;
    addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 1, QStringLiteral("#00ff00"));
    d.foreign.DataType().AddStringField(QStringLiteral("Level"));
    MDataFieldValue v(QVariant(5));
    d.foreign.SetFieldValue(v, QStringLiteral("Level"), 0);
    EXPECT_EQ(d.GetColor(), QColor(0, 255, 0));
    ASSERT_NE(d.GetRightItem(), nullptr);
    EXPECT_EQ(d.GetRightItem()->GetDataValue(), QVariant(5));
}

TEST(Evaluation, ADerivedItemIsAskedAtEachEvaluation)
{
    MColorDecision d;
    CountingItem *counting = addCounting(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 1,
                                         QStringLiteral("red"));
    addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 0, QStringLiteral("blue"));
    setValue(d, QStringLiteral("Level"), QVariant(1));
    EXPECT_EQ(d.GetColor(), QColor(Qt::blue));
    EXPECT_EQ(d.GetColor(), QColor(Qt::blue));
    EXPECT_EQ(counting->tests, 2);
}

// An item whose test evaluates its own decision again, once: the inner evaluation opens a
// batch of its own and closes it before the outer one goes on.
class ReenteringItem : public MColorDecisionItem
{
public:
    using MColorDecisionItem::MColorDecisionItem;
    bool IsOk() override
    {
        if (!inner) {
            inner = true;
            innerColor = static_cast<MColorDecision *>(GetDecision())->GetColor();
        }
        return MColorDecisionItem::IsOk();
    }
    bool inner = false;
    QColor innerColor;
};

TEST(Evaluation, AnItemMayEvaluateItsDecisionAgainFromItsTest)
{
    MColorDecision d;
    auto *reentering = new ReenteringItem(nullptr, false);
    configure(reentering, QStringLiteral("Level"), MDecisionItem::OptGreater, 10,
              QStringLiteral("red"));
    addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 20, QStringLiteral("blue"));
    d.AddItem(reentering);
    addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 0, QStringLiteral("lime"));
    setValue(d, QStringLiteral("Level"), QVariant(1));
    EXPECT_EQ(d.GetColor(), QColor(Qt::green));
    EXPECT_EQ(reentering->innerColor, QColor(Qt::green));
    setValue(d, QStringLiteral("Level"), QVariant(11));
    EXPECT_EQ(d.GetColor(), QColor(Qt::red));
    setValue(d, QStringLiteral("Level"), QVariant(25));
    EXPECT_EQ(d.GetColor(), QColor(Qt::blue));
}

// The decision's color is the one the item's name gives, as the name is what the item yields;
// the item's own color keeps what was set.
TEST(Evaluation, TheColorIsTheOneTheItemsNameGives)
{
    MColorDecision d;
    MColorDecisionItem *item =
        addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 0, QString());
    setValue(d, QStringLiteral("Level"), QVariant(3));
    const QColor translucent(1, 2, 3, 128);
    item->SetColorValue(translucent);
    EXPECT_EQ(d.GetColor(), QColor(QStringLiteral("#010203")));
    EXPECT_EQ(item->GetColor(), translucent);
    item->SetColor(QStringLiteral("not a color"));
    EXPECT_FALSE(d.GetColor().isValid());
    MColorDecisionItem copy(*item);
    copy.SetColor(QStringLiteral("#123456"));
    *item = copy;
    EXPECT_EQ(d.GetColor(), QColor(0x12, 0x34, 0x56));
}

} // namespace
