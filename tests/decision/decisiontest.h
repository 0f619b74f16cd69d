#ifndef KELVORA_TESTS_DECISIONTEST_H
#define KELVORA_TESTS_DECISIONTEST_H

#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <QVariant>

namespace decisiontest {

using Opt = MDecisionItem::DecLogicOptEnum;

// Makes `item` test `field` with `op` against `value`, giving `color`.
void configure(MColorDecisionItem *item, const QString &field, Opt op, int value,
               const QString &color, bool flash = false);

// Appends a color item testing `field` with `op` against `value`, through AddItem.
MColorDecisionItem *addItem(MBaseDecision &d, const QString &field, Opt op, int value,
                            const QString &color, bool flash = false);

// Writes `v` into field `field` of record 0.
void setValue(MBaseDecision &d, const QString &field, const QVariant &v);

// A color item that counts how often its condition is tested.
class CountingItem : public MColorDecisionItem
{
public:
    using MColorDecisionItem::MColorDecisionItem;
    bool IsOk() override;
    int tests = 0;
};

// Appends a counting item, through AddItem.
CountingItem *addCounting(MBaseDecision &d, const QString &field, Opt op, int value,
                          const QString &color);

} // namespace decisiontest

#endif
