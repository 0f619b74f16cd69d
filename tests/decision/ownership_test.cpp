// Who owns items, field definitions and expressions: no double delete, no dangling pointer.
// Counted objects show what an owner deleted; the sanitizer build shows the rest.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "decision/mdecisionexpression.h"
#include "support/destructionlog.h"

#include <gtest/gtest.h>
#include <memory>

using namespace decisiontest;

namespace {

// These tests build small decisions, let them add, remove, copy or destroy items, and then check
// which objects remain and who still points to them. List lengths, field counts and pointer
// comparisons show what was unlisted or relinked. Where the deletion itself matters, Counted
// objects report their end to a DestructionLog. Flash and group state come from GetRightItem and
// UpdateGroupItems, so those calls precede the checks that depend on them.
const QString level = QStringLiteral("Level");

TEST(ItemCopy, OwnsItsOwnFieldDefinitionAndExpression)
{
    MColorDecision d;
    auto *source = new MColorDecisionItem(&d, true);
    source->GetField()->name = level;
    source->SetColor(QStringLiteral("#ff0000"));
    d.AddItem(source);
    {
        // The inner scope destroys the copy while the source is still listed in d. A definition
        // shared by both would be freed here, and the check after the block would no longer find
        // the source's field in the data type.
        MColorDecisionItem copy(*source);
        EXPECT_NE(copy.GetField(), source->GetField());
        EXPECT_EQ(copy.GetField()->name, level);
        EXPECT_EQ(copy.GetColor(), QColor(Qt::red));
        EXPECT_TRUE(copy.IsComplex());
    }
    EXPECT_EQ(d.GetData()->DataType().FieldAt(0), source->GetField());

    // Assignment fills the definition the target already has instead of replacing it, so a pointer
    // taken earlier with GetField() stays good. The target also turns from a plain item into a
    // complex one.
    MColorDecisionItem assigned(nullptr, false);
    MDataFieldType *ownField = assigned.GetField();
    assigned = *source;
    EXPECT_EQ(assigned.GetField(), ownField);
    EXPECT_EQ(assigned.GetField()->name, level);
    EXPECT_TRUE(assigned.IsComplex());
}

TEST(ItemDestructor, TakesItsDefinitionOutOfTheDataType)
{
    MColorDecision d;
    MColorDecisionItem *item = addItem(d, level, MDecisionItem::OptEqual, 0, QString());
    // Removal with false leaves the item to the caller and unlists its definition. Listing the
    // definition again by hand leaves the item's destructor as the only thing that can bring the
    // field count back to 0.
    d.RemoveItem(item, false);
    d.GetData()->DataType().AddField(item->GetField());
    delete item;
    EXPECT_EQ(d.GetData()->DataType().FieldNum(), 0);
}

TEST(ComplexItem, IsDeletedWithItsDefinitionAndExpression)
{
    MColorDecision d;
    auto *item = new MColorDecisionItem(&d, true);
    item->GetField()->name = level;
    d.AddItem(item);
    d.RemoveItem(item, true);
    EXPECT_EQ(d.DecisionNum(), 0);
    MDecisionExpression expression(nullptr);
    EXPECT_FALSE(expression.CalcExp());
}

TEST(Decision, DeletesAnItemAddedTwiceOnce)
{
    MColorDecision d;
    MColorDecisionItem *item = addItem(d, level, MDecisionItem::OptEqual, 0, QString());
    // The same pointer now fills two entries but has one definition, hence 2 items and 1 field.
    // Clear has to delete by object, not by entry.
    d.AddItem(item);
    EXPECT_EQ(d.DecisionNum(), 2);
    EXPECT_EQ(d.GetData()->DataType().FieldNum(), 1);
    d.Clear();
    EXPECT_EQ(d.DecisionNum(), 0);

    MColorDecisionItem *again = addItem(d, level, MDecisionItem::OptEqual, 0, QString());
    d.AddItem(again);
    // One call has to drop both entries, 2 down to 0, because the object behind them is gone
    // afterwards.
    d.RemoveItem(again, true);
    EXPECT_EQ(d.DecisionNum(), 0) << "no entry may name a deleted item";
}

TEST(Decision, DestroysItemsStillInItsList)
{
    // Declared before the decision so that it is destroyed after it: the counted items write to
    // the log from their destructors, also when a failed ASSERT leaves the test early.
    DestructionLog log;
    auto d = std::make_unique<MColorDecision>();
    auto *complex = new Counted<MColorDecisionItem>(log, QStringLiteral("complex"), nullptr, true);
    complex->GetField()->name = level;
    d->AddItem(complex);
    auto *twice = new Counted<MColorDecisionItem>(log, QStringLiteral("twice"), nullptr, false);
    configure(twice, QStringLiteral("Mode"), MDecisionItem::OptEqual, 0, QString());
    d->AddItem(twice);
    d->AddItem(twice);
    auto *taken = new Counted<MColorDecisionItem>(log, QStringLiteral("taken"), nullptr, false);
    configure(taken, QStringLiteral("Name"), MDecisionItem::OptEqual, 0, QString());
    d->AddItem(taken);
    d->RemoveItem(taken, false);
    // The item outlives the decision, so its pointer back is cut before the decision goes.
    taken->SetDecision(nullptr);
    auto *listed = new Counted<MDataFieldType>(log, QStringLiteral("listed field"));
    listed->name = QStringLiteral("Extra");
    // This field belongs to no item; the data type alone owns it and deletes it with the decision.
    d->GetData()->DataType().AddField(listed);
    d->NewItem();
    // The four entries are the complex item, the doubled item twice and the one NewItem made. That
    // last one is not Counted, so the log ends with three names, not four.
    ASSERT_EQ(d->DecisionNum(), 4);

    d.reset();
    EXPECT_EQ(log.count(QStringLiteral("complex")), 1);
    EXPECT_EQ(log.count(QStringLiteral("twice")), 1) << "an item added twice is deleted once";
    EXPECT_EQ(log.count(QStringLiteral("listed field")), 1);
    EXPECT_EQ(log.count(QStringLiteral("taken")), 0) << "the caller owns a taken item";
    EXPECT_EQ(log.all().size(), 3) << log.all().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(taken->GetField()->name, QStringLiteral("Name"));
    delete taken;
    EXPECT_EQ(log.count(QStringLiteral("taken")), 1);
}

TEST(Decision, ClearAndRemoveItemResetTheFlashItem)
{
    MColorDecision d;
    MColorDecisionItem *flashing =
        addItem(d, level, MDecisionItem::OptGreaterEqual, 0, QString(), true);
    setValue(d, level, 1);
    // Called for its side effect: the selection records the flash item. Level 1 meets >= 0, so the
    // flashing item is chosen.
    d.GetRightItem();
    ASSERT_EQ(d.GetFlashItem(), flashing);
    d.RemoveItem(flashing, true);
    EXPECT_EQ(d.GetFlashItem(), nullptr);
    EXPECT_FALSE(d.IsFlash());

    addItem(d, level, MDecisionItem::OptGreaterEqual, 0, QString(), true);
    setValue(d, level, 1);
    d.GetRightItem();
    ASSERT_TRUE(d.IsFlash());
    d.Clear();
    EXPECT_EQ(d.GetFlashItem(), nullptr);
    EXPECT_FALSE(d.IsFlash());
}

TEST(Decision, RemoveItemResetsLinksToIt)
{
    MColorDecision d;
    MColorDecisionItem *p = addItem(d, level, MDecisionItem::OptGreaterEqual, 0, QString());
    MColorDecisionItem *q = addItem(d, level, MDecisionItem::OptGreaterEqual, 0, QString());
    MColorDecisionItem *r =
        addItem(d, level, MDecisionItem::OptGreaterEqual, 0, QStringLiteral("#000003"));
    p->SetIsGroupItem(true);
    // Links p to the item after it, q, which is the link that the removal must reset.
    d.UpdateGroupItems();
    d.RemoveItem(q, true);
    EXPECT_EQ(p->GetGroupItem(), nullptr);
    EXPECT_TRUE(p->IsGroupItem()) << "the flag stays for the next UpdateGroupItems";
    d.UpdateGroupItems();
    EXPECT_EQ(p->GetGroupItem(), r);
    // Level 1 meets the tests of both p and r. As p is a group item, the selection yields the item
    // it is linked to.
    setValue(d, level, 1);
    EXPECT_EQ(d.GetRightItem(), r);
}

TEST(Decision, RemoveItemNotInTheListStillUnlistsItsDefinition)
{
    MColorDecision d;
    auto item = std::make_unique<MColorDecisionItem>(nullptr, false);
    // The item never went through AddItem, so its definition is listed by hand. The unique_ptr
    // keeps ownership, which is why the removal below passes false.
    d.GetData()->DataType().AddField(item->GetField());
    d.RemoveItem(item.get(), false);
    EXPECT_EQ(d.GetData()->DataType().FieldNum(), 0);
    d.RemoveItem(nullptr, true);
}

TEST(Decision, CopyIsIndependent)
{
    auto source = std::make_unique<MColorDecision>(4);
    MColorDecisionItem *p =
        addItem(*source, level, MDecisionItem::OptGreaterEqual, 0, QStringLiteral("#000001"));
    addItem(*source, level, MDecisionItem::OptGreaterEqual, 5, QStringLiteral("#000002"));
    p->SetIsGroupItem(true);
    source->UpdateGroupItems();

    MColorDecision copy(*source);
    MColorDecision assigned;
    addItem(assigned, QStringLiteral("Old"), MDecisionItem::OptEqual, 0, QString());
    assigned = *source;
    // With the source gone, anything the copies still shared with it would be a dangling pointer
    // in the checks below.
    source.reset();

    for (MColorDecision *d : {&copy, &assigned}) {
        ASSERT_EQ(d->DecisionNum(), 2);
        EXPECT_EQ(d->GetId(), 4);
        EXPECT_EQ(d->DecisionAt(0)->GetDecision(), d);
        EXPECT_EQ(d->DecisionAt(0)->GetGroupItem(), d->DecisionAt(1));
        // Both items test the same field, so one definition is listed. For the assigned decision
        // this also shows that its former field "Old" was dropped.
        EXPECT_EQ(d->GetData()->DataType().FieldNum(), 1);
        // 9 meets >= 0 and >= 5; the first item is a group item, so the color comes from the
        // second.
        setValue(*d, level, 9);
        EXPECT_EQ(d->GetColor(), QColor(QStringLiteral("#000002")));
    }
}

TEST(Decision, DecisionAtStaysInsideTheList)
{
    MColorDecision d;
    // A null item is ignored and makes no entry.
    d.AddItem(nullptr);
    EXPECT_EQ(d.DecisionNum(), 0);
    addItem(d, level, MDecisionItem::OptEqual, 0, QString());
    EXPECT_NE(d.DecisionAt(0), nullptr);
    EXPECT_EQ(d.DecisionAt(1), nullptr);
    EXPECT_EQ(d.DecisionAt(-1), nullptr);
}

} // namespace
