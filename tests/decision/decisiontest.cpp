/*
 * Builds color items for decision tests and supplies the values they test: addItem and addCounting
 * create an item, set it up through configure and only then hand it to AddItem, while setValue
 * writes into record 0.
 */
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

namespace decisiontest {

void configure(MColorDecisionItem *item, const QString &field, Opt op, int value,
               const QString &color, bool flash)
{
    // The item must already have a field, as its name is written without a null check.
    item->GetField()->name = field;
    item->SetLogicOpt(op);
    item->SetLogicValue(value);
    item->SetColor(color);
    item->SetFlash(flash);
}

MColorDecisionItem *addItem(MBaseDecision &d, const QString &field, Opt op, int value,
                            const QString &color, bool flash)
{
    auto *item = new MColorDecisionItem(nullptr, false);
    configure(item, field, op, value, color, flash);
    d.AddItem(item);
    return item;
}

void setValue(MBaseDecision &d, const QString &field, const QVariant &v)
{
    MDataFieldValue value(v);
    d.GetData()->SetFieldValue(value, field, 0);
}

bool CountingItem::IsOk()
{
    // Counted before the base class decides, so a failing condition counts too.
    ++tests;
    return MColorDecisionItem::IsOk();
}

CountingItem *addCounting(MBaseDecision &d, const QString &field, Opt op, int value,
                          const QString &color)
{
    auto *item = new CountingItem(nullptr, false);
    configure(item, field, op, value, color, false);
    d.AddItem(item);
    return item;
}

} // namespace decisiontest
