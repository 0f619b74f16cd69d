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

// A decision long enough that its evaluation reads the items ahead: the selection, the data
// values and what a rename of a listed field changes are those of a short one.
TEST(Evaluation, ALongDecisionIsEvaluatedAsAShortOne)
{
    constexpr int count = 600;
    MColorDecision d;
    const auto name = [](int i) { return QStringLiteral("F%1").arg(i); };
    for (int i = 0; i < count; ++i)
        addItem(d, name(i), MDecisionItem::OptGreater, 0,
                QColor::fromHsv(i % 360, 255, 255).name());
    for (int i = 0; i < count; ++i)
        setValue(d, name(i), QVariant(0));
    EXPECT_EQ(d.GetRightItem(), nullptr);
    setValue(d, name(450), QVariant(7));
    EXPECT_EQ(d.GetRightItem(), d.DecisionAt(450));
    EXPECT_EQ(d.DecisionAt(450)->GetDataValue(), QVariant(7));
    EXPECT_EQ(d.DecisionAt(449)->GetDataValue(), QVariant(0));
    // An earlier listed field renamed, by its public name, to the name item 450 tests: the
    // first field of that name is what the item reads now.
    d.DecisionAt(100)->GetField()->name = name(450);
    setValue(d, name(520), QVariant(1));
    EXPECT_EQ(d.GetRightItem(), d.DecisionAt(520));
    EXPECT_EQ(d.DecisionAt(450)->GetDataValue(), QVariant(0));
    EXPECT_EQ(d.GetColor(), QColor(QColor::fromHsv(520 % 360, 255, 255).name()));
}

// Its test takes the items after it out of the decision and deletes them.
class ShorteningItem : public MColorDecisionItem
{
public:
    using MColorDecisionItem::MColorDecisionItem;
    bool IsOk() override
    {
        MBaseDecision *d = GetDecision();
        while (d->DecisionNum() > keep)
            d->RemoveItem(d->DecisionAt(d->DecisionNum() - 1), true);
        return MColorDecisionItem::IsOk();
    }
    int keep = 0;
};

// The selection goes on over the list as the test left it, not past its end.
TEST(Evaluation, AnItemMayShortenTheListFromItsTest)
{
    for (const int before : {1, 300}) {
        SCOPED_TRACE(before);
        MColorDecision d;
        for (int i = 0; i < before; ++i)
            addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, 10,
                    QStringLiteral("red"));
        auto *shortening = new ShorteningItem(nullptr, false);
        configure(shortening, QStringLiteral("Level"), MDecisionItem::OptGreater, 10,
                  QStringLiteral("blue"));
        shortening->keep = before + 2;
        d.AddItem(shortening);
        for (int i = 0; i < 400; ++i)
            addItem(d, QStringLiteral("Level"), MDecisionItem::OptGreater, i,
                    QStringLiteral("lime"));
        // Nothing holds: the selection walks on to where the list ended before the test.
        setValue(d, QStringLiteral("Level"), QVariant(0));
        EXPECT_FALSE(d.GetColor().isValid());
        EXPECT_EQ(d.DecisionNum(), before + 2);
        setValue(d, QStringLiteral("Level"), QVariant(1));
        EXPECT_EQ(d.GetColor(), QColor(Qt::green));
    }
}

} // namespace
