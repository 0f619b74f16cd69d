// Selection of decisions: single items, flash items, chains, multiple values, templates,
// renaming and copying.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <gtest/gtest.h>
#include <memory>

using namespace decisiontest;

namespace {

// Checks which item a decision selects for a given field value. GetRightItem walks the items in
// list order, judges linked items together as a chain and returns the first item or chain that
// holds, while a flash item standing alone is only remembered. Most tests list a few items through
// the fixture's helpers, mark and link some of them, and then compare the selection with the item
// expected. Flags set by chain take effect only after UpdateGroupItems, and later edits to links
// must follow that call. The remaining tests cover what selection rests on: the listed
// definitions, templates, field renaming, CopyTo and Clone.
const QString level = QStringLiteral("Level");
const QString pressure = QStringLiteral("Pressure");

// A decision on Level = 50, with items that hold (>= 0) or fail (< 0) as a test needs.
class Selection : public ::testing::Test
{
protected:
    MColorDecisionItem *holding(const QString &color, bool flash = false)
    {
        return withValue(addItem(d, level, MDecisionItem::OptGreaterEqual, 0, color, flash));
    }
    MColorDecisionItem *failing(const QString &color)
    {
        return withValue(addItem(d, level, MDecisionItem::OptLess, 0, color));
    }
    // An item that counts in tests how often it was evaluated, so a test can prove that a short
    // cut skipped it and not just that the result was right.
    CountingItem *counting(bool holds, const QString &color)
    {
        const Opt op = holds ? MDecisionItem::OptGreaterEqual : MDecisionItem::OptLess;
        return withValue(addCounting(d, level, op, 0, color));
    }
    // Sets Level back to 50 after each item added through the helpers, so a test that needs
    // another value must set it after its last such call.
    template <typename Item> Item *withValue(Item *item)
    {
        setValue(d, level, 50);
        return item;
    }
    // Sets only the flag and the operator that joins this item to the next one. The link itself
    // comes from UpdateGroupItems or SetGroupItem.
    static void chain(MDecisionItem *from, Opt op)
    {
        from->SetIsGroupItem(true);
        from->SetGroupOpt(op);
    }

    MColorDecision d;
};

// All three items hold. The flashing one is noted and passed over, and the scan ends at the next,
// so the blue item plays no part.
TEST_F(Selection, FirstHoldingItemWinsAndAFlashItemIsRemembered)
{
    MColorDecisionItem *a = holding(QStringLiteral("#ff0000"), true);
    MColorDecisionItem *b = holding(QStringLiteral("#00ff00"));
    holding(QStringLiteral("#0000ff"));
    EXPECT_EQ(d.GetRightItem(), b);
    EXPECT_TRUE(d.IsFlash());
    EXPECT_EQ(d.GetFlashItem(), a);
    EXPECT_EQ(d.GetColor(), QColor(Qt::green));
}

// With two flash items holding, the first is the one remembered. It does not count as a selection,
// so value and color stay invalid although IsFlash is true.
TEST_F(Selection, OnlyAFlashItemHolding)
{
    MColorDecisionItem *a = holding(QStringLiteral("#ff0000"), true);
    holding(QStringLiteral("#ffff00"), true);
    failing(QStringLiteral("#00ff00"));
    EXPECT_FALSE(d.GetValue().isValid());
    EXPECT_FALSE(d.GetColor().isValid());
    EXPECT_TRUE(d.IsFlash());
    EXPECT_EQ(d.GetFlashItem(), a);
    EXPECT_EQ(d.GetFlashItem()->GetValue(), QVariant(QStringLiteral("#ff0000")));
}

TEST_F(Selection, EachSelectionResetsTheFlashResult)
{
    holding(QStringLiteral("#ff0000"), true);
    d.GetRightItem();
    // -1 fails >= 0, so the second scan finds nothing and has to clear what the first one
    // remembered.
    setValue(d, level, -1);
    EXPECT_EQ(d.GetRightItem(), nullptr);
    EXPECT_FALSE(d.IsFlash());
    EXPECT_EQ(d.GetFlashItem(), nullptr);
}

TEST_F(Selection, NothingHoldsWithoutARecord)
{
    holding(QStringLiteral("#ff0000"));
    d.GetData()->Clear();
    EXPECT_FALSE(d.GetValue().isValid());
    EXPECT_FALSE(d.GetColor().isValid()) << "the default color is not a fallback";
}

// P fails (50 < 0), which settles "P && Q" as false. The scan must then go on behind Q: Q holds on
// its own (50 >= 0) and would be returned ahead of R if it were visited as a separate item.
TEST_F(Selection, FailedAndChainResumesAfterTheChain)
{
    MColorDecisionItem *p = failing(QStringLiteral("#000001"));
    CountingItem *q = counting(true, QStringLiteral("#000002"));
    MColorDecisionItem *r = holding(QStringLiteral("#000003"));
    chain(p, MDecisionItem::OptAnd);
    d.UpdateGroupItems();
    EXPECT_EQ(p->GetGroupItem(), q);
    EXPECT_EQ(d.GetRightItem(), r);
    EXPECT_EQ(q->tests, 0) << "Q cannot change the outcome and is not tested on its own";
}

// P holds, so the outcome depends on the second item, which fails. P must not be returned by
// itself, since as part of a chain it counts only together with the rest.
TEST_F(Selection, HoldingAndChainFailsOnItsLastItem)
{
    MColorDecisionItem *p = holding(QStringLiteral("#000001"));
    failing(QStringLiteral("#000002"));
    MColorDecisionItem *r = holding(QStringLiteral("#000003"));
    chain(p, MDecisionItem::OptAnd);
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetRightItem(), r);
}

// P alone decides "P || Q", so Q is not evaluated. A chain is represented by its last item
// whichever member made it hold, hence the color of Q, whose own condition (50 < 0) is false.
TEST_F(Selection, OrChainShortCutsAndGivesItsLastItem)
{
    MColorDecisionItem *p = holding(QStringLiteral("#000001"));
    CountingItem *q = counting(false, QStringLiteral("#000002"));
    chain(p, MDecisionItem::OptOr);
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetRightItem(), q);
    EXPECT_EQ(q->tests, 0);
    EXPECT_EQ(d.GetColor(), QColor(QStringLiteral("#000002")));
}

// Each operator belongs to the item on its left: true && false gives false, then false || true
// gives true, and the last item, R, is returned.
TEST_F(Selection, ChainsCombineLeftToRight)
{
    // (P && Q) || R with P holding, Q failing and R holding.
    MColorDecisionItem *p = holding(QStringLiteral("#000001"));
    MColorDecisionItem *q = failing(QStringLiteral("#000002"));
    MColorDecisionItem *r = holding(QStringLiteral("#000003"));
    failing(QStringLiteral("#000004"));
    chain(p, MDecisionItem::OptAnd);
    chain(q, MDecisionItem::OptOr);
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetRightItem(), r);
}

// The flash flag diverts only an item standing alone. As the end of a chain the item is an
// ordinary result, and nothing is remembered.
TEST_F(Selection, ChainEndingInAFlashItemIsReturned)
{
    MColorDecisionItem *p = holding(QStringLiteral("#000001"));
    MColorDecisionItem *q = holding(QStringLiteral("#000002"), true);
    chain(p, MDecisionItem::OptAnd);
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetRightItem(), q);
    EXPECT_FALSE(d.IsFlash());
}

// OptEqual is neither "and" nor "or", so the link leaves the result of P as it is. Q is not
// evaluated, yet it is returned as the end of the chain.
TEST_F(Selection, OtherGroupOperatorKeepsTheResultBeforeTheLink)
{
    MColorDecisionItem *p = holding(QStringLiteral("#000001"));
    CountingItem *q = counting(false, QStringLiteral("#000002"));
    chain(p, MDecisionItem::OptEqual);
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetRightItem(), q);
    EXPECT_EQ(q->tests, 0);
}

// A link to itself must count as no link; following it would never end or would test the item
// again.
TEST_F(Selection, SelfLinkEndsTheChain)
{
    CountingItem *a = counting(true, QStringLiteral("#000001"));
    a->SetGroupItem(a);
    EXPECT_EQ(d.GetRightItem(), a);
    EXPECT_EQ(a->tests, 1);
}

// A holds and B fails, so the chain is false when it arrives back at A. Both are tested once, and
// the scan continues behind B with C.
TEST_F(Selection, CycleEndsTheChainAndTheScanGoesOn)
{
    CountingItem *a = counting(true, QStringLiteral("#000001"));
    CountingItem *b = counting(false, QStringLiteral("#000002"));
    MColorDecisionItem *c = holding(QStringLiteral("#000003"));
    a->SetGroupItem(b);
    b->SetGroupItem(a);
    EXPECT_EQ(d.GetRightItem(), c);
    EXPECT_EQ(a->tests, 1);
    EXPECT_EQ(b->tests, 1);
}

// The chain turns back into its middle, not to its start, so comparing each link with the first
// item alone would not stop it. The members before the turning point and those inside the loop are
// each tested once.
TEST_F(Selection, CycleInALongChainEndsItAndTheScanGoesOn)
{
    QVector<CountingItem *> chained;
    for (int i = 0; i < 20; ++i) {
        // Pads the number to two digits, so index 3 gives "#000003".
        chained.append(counting(true, QStringLiteral("#0000%1").arg(i, 2, 10, QLatin1Char('0'))));
        chain(chained.last(), MDecisionItem::OptAnd);
    }
    MColorDecisionItem *after = holding(QStringLiteral("#000100"));
    for (int i = 0; i < 5; ++i)
        holding(QString());
    d.UpdateGroupItems();
    // Has to come after UpdateGroupItems, which has just linked this flagged item to the one
    // behind it and would overwrite the backward link.
    chained.last()->SetGroupItem(chained.at(3));
    EXPECT_EQ(d.GetRightItem(), chained.last()) << "the chain holds up to where it turns back";
    for (const CountingItem *item : qAsConst(chained))
        EXPECT_EQ(item->tests, 1);
    // 50 >= 100 fails, and "&&" carries that through all twenty members, so the scan moves on to
    // the first item behind the chain.
    chained.first()->SetLogicValue(100);
    EXPECT_EQ(d.GetRightItem(), after);
}

// Values are found by field name at the time of the selection. A field position kept from an
// earlier selection would go on giving B after the rename.
TEST_F(Selection, AFieldRenamedBetweenSelectionsIsSeen)
{
    MColorDecisionItem *a = addItem(d, pressure, MDecisionItem::OptEqual, 1, QString());
    MColorDecisionItem *b = addItem(d, level, MDecisionItem::OptGreater, 10, QString());
    // Keeps A (Pressure = 1) from holding, so that B decides.
    setValue(d, pressure, 0);
    setValue(d, level, 50);
    EXPECT_EQ(d.GetRightItem(), b);
    // Level now names the first field, which holds 0: b tests that one.
    a->GetField()->name = level;
    EXPECT_EQ(d.GetRightItem(), nullptr);
    a->GetField()->name = pressure;
    EXPECT_EQ(d.GetRightItem(), b);
}

// A is flagged and gets its successor; B is not flagged and gets null. C is last and has no
// successor, so the update passes it by and the link set by hand remains.
TEST_F(Selection, UpdateGroupItemsLinksFlaggedItemsToTheirSuccessors)
{
    MColorDecisionItem *a = holding(QString());
    MColorDecisionItem *b = holding(QString());
    MColorDecisionItem *c = holding(QString());
    chain(a, MDecisionItem::OptAnd);
    c->SetGroupItem(a);
    d.UpdateGroupItems();
    EXPECT_EQ(a->GetGroupItem(), b);
    EXPECT_EQ(b->GetGroupItem(), nullptr);
    EXPECT_EQ(c->GetGroupItem(), a) << "the last entry keeps its link";
}

// Appends the values of holding items until the requested number is reached. Flash items count
// here, unlike in GetRightItem; the failing item is skipped and the fourth is beyond the limit of
// 2. A limit of 0 returns false, while a missing record returns true and adds nothing.
TEST_F(Selection, MultiValueTakesTheFirstHoldingItems)
{
    holding(QStringLiteral("#000001"), true);
    failing(QStringLiteral("#000002"));
    holding(QStringLiteral("#000003"));
    holding(QStringLiteral("#000004"));
    QList<QVariant> values{QStringLiteral("kept")};
    EXPECT_TRUE(d.GetMultiValue(2, values));
    EXPECT_EQ(values, (QList<QVariant>{QStringLiteral("kept"), QStringLiteral("#000001"),
                                       QStringLiteral("#000003")}));
    EXPECT_FALSE(d.GetMultiValue(0, values));
    EXPECT_EQ(values.size(), 3);
    d.GetData()->Clear();
    EXPECT_TRUE(d.GetMultiValue(2, values));
    EXPECT_EQ(values.size(), 3);
}

// One name is listed once, with the definition of the first item. B's own definition is not in the
// data type, yet B still finds the value because the lookup goes by name.
TEST_F(Selection, ItemsOnTheSameFieldShareTheFirstDefinition)
{
    MColorDecisionItem *a = failing(QStringLiteral("#000001"));
    MColorDecisionItem *b = holding(QStringLiteral("#000002"));
    MDataType &type = d.GetData()->DataType();
    ASSERT_EQ(type.FieldNum(), 1);
    EXPECT_EQ(type.FieldAt(0), a->GetField());
    EXPECT_EQ(d.GetRightItem(), b);
}

TEST_F(Selection, RebuildDataSetListsTheItemsDefinitions)
{
    MColorDecisionItem *a = holding(QString());
    MDecisionItem *b = d.NewItem();
    b->GetField()->name = pressure;
    MDataType &type = d.GetData()->DataType();
    EXPECT_EQ(type.FieldNum(), 1) << "NewItem does not list";
    // A field without an item, which the rebuild has to drop.
    type.AddStringField(QStringLiteral("Extra"));
    // The rebuild reuses the decision's data set instead of replacing it, so the reference to its
    // type taken above stays valid. The records are dropped, so values have to be set again before
    // a selection.
    EXPECT_EQ(d.RebuildDataSet(), d.GetData());
    EXPECT_EQ(d.GetData()->DataNum(), 0);
    ASSERT_EQ(type.FieldNum(), 2);
    EXPECT_EQ(type.FieldAt(0), a->GetField());
    EXPECT_EQ(type.FieldAt(1), b->GetField());
}

// Binding copies the source's first field into each item's definition and takes over the type
// name. Both items then carry the name "Volume", so only A's definition is listed, and the old
// records are gone.
TEST_F(Selection, TemplateBindsEveryItemToTheSourcesFirstField)
{
    MColorDecisionItem *a = holding(QString());
    MColorDecisionItem *b = addItem(d, pressure, MDecisionItem::OptEqual, 1, QString());
    MDataSet source;
    source.DataType().typeName = QStringLiteral("Tank");
    source.DataType().AddStringField(QStringLiteral("Volume"));

    d.RebuildTemplateData(&source);
    EXPECT_EQ(b->GetField()->name, pressure) << "not a template";

    d.SetTemplate(true);
    d.RebuildTemplateData(&source);
    MDataType &type = d.GetData()->DataType();
    EXPECT_EQ(type.typeName, QStringLiteral("Tank"));
    EXPECT_EQ(a->GetField()->name, QStringLiteral("Volume"));
    EXPECT_EQ(b->GetField()->name, QStringLiteral("Volume"));
    EXPECT_EQ(b->GetField()->typeName, QStringLiteral("String"));
    ASSERT_EQ(type.FieldNum(), 1);
    EXPECT_EQ(type.FieldAt(0), a->GetField());
    EXPECT_EQ(d.GetData()->DataNum(), 0);
}

// Source and target are the same data set here, so its first field, Level, has to be read before
// the list is rebuilt from the items.
TEST_F(Selection, TemplateBoundToItsOwnDataSet)
{
    holding(QString());
    MColorDecisionItem *b = addItem(d, pressure, MDecisionItem::OptEqual, 1, QString());
    d.SetTemplate(true);
    d.RebuildTemplateData(d.GetData());
    EXPECT_EQ(b->GetField()->name, level);
    EXPECT_EQ(d.GetData()->DataType().FieldNum(), 1);
}

// A template's items get their field from the later binding, so adding one must leave the data
// type empty.
TEST_F(Selection, TemplateAddsNoDefinitionOnAddItem)
{
    d.SetTemplate(true);
    addItem(d, pressure, MDecisionItem::OptEqual, 1, QString());
    EXPECT_EQ(d.GetData()->DataType().FieldNum(), 0);
}

TEST_F(Selection, InterchangeFieldRenamesDefinitionsAndTheirListing)
{
    MColorDecisionItem *a = holding(QStringLiteral("#000001"));
    MColorDecisionItem *b = addItem(d, pressure, MDecisionItem::OptEqual, 1, QString());
    d.InterchangeField(level, QStringLiteral("LT101"));
    EXPECT_EQ(a->GetField()->name, QStringLiteral("LT101"));
    EXPECT_EQ(b->GetField()->name, pressure);
    EXPECT_EQ(d.GetData()->DataType().FieldIndex(QStringLiteral("LT101")), 0);
    // Level's 50 remains in its slot and is now found as LT101, so A still holds.
    EXPECT_EQ(d.GetRightItem(), a) << "records are not touched";
}

TEST_F(Selection, CopyToClonesAndChainsBehindTheTargetsOwnItems)
{
    MColorDecisionItem *p = holding(QStringLiteral("#000001"), true);
    failing(QStringLiteral("#000002"));
    chain(p, MDecisionItem::OptOr);
    d.UpdateGroupItems();
    d.SetId(7);
    d.SetName(QStringLiteral("Tank"));
    d.GetData()->DataType().typeName = QStringLiteral("TankType");
    // Added after the update, so this last item keeps its link back to P. It shows what CopyTo
    // does with a link that UpdateGroupItems will not replace.
    holding(QStringLiteral("#000003"))->SetGroupItem(p);

    MColorDecision target;
    MColorDecisionItem *own = addItem(target, pressure, MDecisionItem::OptEqual, 1, QString());
    target.CopyTo(&target);
    EXPECT_EQ(target.DecisionNum(), 1) << "a copy onto itself does nothing";

    // Three clones follow the target's own item, at indexes 1 to 3. They cannot keep links into
    // the source, so a linked item's clone first points to itself and UpdateGroupItems then links
    // flagged clones to their successors in the target. Id, name and type name are taken from the
    // source.
    d.CopyTo(&target);
    ASSERT_EQ(target.DecisionNum(), 4);
    EXPECT_EQ(target.DecisionAt(0), own);
    EXPECT_EQ(target.GetId(), 7);
    EXPECT_EQ(target.GetName(), QStringLiteral("Tank"));
    EXPECT_EQ(target.GetData()->DataType().typeName, QStringLiteral("TankType"));
    auto *clone = dynamic_cast<MColorDecisionItem *>(target.DecisionAt(1));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, p);
    EXPECT_EQ(clone->GetDecision(), &target);
    EXPECT_EQ(clone->GetGroupItem(), target.DecisionAt(2));
    EXPECT_TRUE(clone->IsFlash());
    EXPECT_EQ(clone->GetGroupOpt(), MDecisionItem::OptOr);
    EXPECT_EQ(target.DecisionAt(3)->GetGroupItem(), target.DecisionAt(3))
        << "the last clone keeps its placeholder";
    // Pressure of the target's own item and Level of the first clone; the other clones are on
    // Level too and add nothing.
    EXPECT_EQ(target.GetData()->DataType().FieldNum(), 2);
    EXPECT_EQ(target.GetData()->DataType().FieldAt(1), clone->GetField());

    setValue(target, level, 50);
    // The first clone holds, which settles the "||" chain, and its last member at index 2 is
    // returned although its own condition fails.
    EXPECT_EQ(target.GetRightItem(), target.DecisionAt(2));
}

// The flash state of the target is replaced only in part: the flag follows the source, which its
// last selection left false, while the pointer still names the target's own item. A caller must
// therefore check IsFlash before using GetFlashItem.
TEST_F(Selection, CopyToLeavesTheTargetsFlashItem)
{
    holding(QStringLiteral("#000001"), true);
    d.GetRightItem();
    MColorDecision target;
    MColorDecisionItem *flashing =
        addItem(target, level, MDecisionItem::OptGreaterEqual, 0, QStringLiteral("#000002"), true);
    setValue(target, level, 1);
    target.GetRightItem();
    setValue(d, level, -1);
    d.GetRightItem();
    d.CopyTo(&target);
    EXPECT_FALSE(target.IsFlash());
    EXPECT_EQ(target.GetFlashItem(), flashing);
}

TEST(ColorItemClone, KeepsColorAndBaseAttributes)
{
    MColorDecision d;
    MColorDecisionItem *item =
        addItem(d, level, MDecisionItem::OptLess, 40, QStringLiteral("#123456"), true);
    item->SetColorType(3);
    // Order, term and link belong to the item's place in a decision and are not cloned: 5 and 6
    // come back as -1, the link as null.
    item->SetOrder(5);
    item->SetTerm(6);
    item->SetHide(true);
    item->SetName(QStringLiteral("Low"));
    item->GetField()->alias = QStringLiteral("Tank level");
    // The clone belongs to the caller and to no decision until it is added to one.
    std::unique_ptr<MDecisionItem> clone(item->Clone());
    auto *c = dynamic_cast<MColorDecisionItem *>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDecision(), nullptr);
    EXPECT_NE(c->GetField(), item->GetField());
    EXPECT_EQ(c->GetField()->alias, QStringLiteral("Tank level"));
    EXPECT_EQ(c->GetLogicOpt(), MDecisionItem::OptLess);
    EXPECT_EQ(c->GetLogicValue(), 40);
    EXPECT_TRUE(c->IsFlash());
    EXPECT_TRUE(c->IsHide());
    EXPECT_EQ(c->GetName(), QStringLiteral("Low"));
    EXPECT_EQ(c->GetValue(), QVariant(QStringLiteral("#123456")));
    EXPECT_EQ(c->GetColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(c->GetColorType(), 3);
    EXPECT_EQ(c->GetOrder(), -1);
    EXPECT_EQ(c->GetTerm(), -1);
    EXPECT_EQ(c->GetGroupItem(), nullptr);
}

} // namespace
