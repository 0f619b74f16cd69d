#ifndef KELVORA_DECISION_EVALUATIONPLAN_P_H
#define KELVORA_DECISION_EVALUATIONPLAN_P_H

// The evaluation of a decision of the library's own classes, resolved once and tested many
// times. Not part of the public interface.

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdatatype.h"
#include "decision/condition_p.h"
#include "decision/mbasedecision.h"
#include "decision/mdecisionitem.h"
#include "decision/variantaccess_p.h"
#include "internal/prefetch_p.h"
#include "internal/qtcompat_p.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kelvora::internal {

// Leaves `kept`, an item's data value, what an assignment of `value` gives, assigning only
// when that changes anything: for values that are not trivial to copy.
void keepDataValue(QVariant &kept, const QVariant &value);

// Tests a decision's items as their IsOk() does, without looking each item's field up by
// name and converting its value at each test.
//
// What is kept between evaluations, and what it depends on:
// - one entry per list position (and one past it, where a chain's last link is tested), made
//   anew whenever the decision's item list changes (the decision says so whenever it changes
//   the list). An entry is bound to the item tested at its position when that item's class
//   is the library's own (a derived class may override IsOk(), and is asked at each test)
//   and bound to this decision; a test of another item there binds it again.
// - per bound entry, the position the name of the item's field object finds in the
//   decision's data type. The field object and the item's decision change only through the
//   item's own members, which count each change (itemBindingCount()); the position holds
//   while the data type's LookupBatch::Revision() keeps the value it had at binding, which
//   it does while the field list and the names of its fields stay the same. Every
//   evaluation compares both counts once and unbinds every entry when either moved. Where
//   the item's field object is not the listed field that its name finds (a duplicate name,
//   or a field not listed), the revision does not follow its name: such an entry keeps a
//   shared copy of the name and compares its text data at each test (see sameText).
// - per field position, the last text value converted there and its operand: a text value
//   of the very same text (see sameText, which the kept copy makes exact) converts the same,
//   since a text's operand depends on nothing but its characters.
// - per item, the color its color name gives, which MColorDecisionItem keeps with the name.
// - nothing of the item's condition: operator and logic value are read at each test.
// Values are never kept across evaluations: each field's value is converted once per
// evaluation, at the first test that reads it, and again after any item's own IsOk() ran,
// since an override may change the values.
class EvaluationPlan
{
    struct Entry;
    struct Operand;

public:
    template <bool readsAhead> class Pass;

    explicit EvaluationPlan(MBaseDecision &decision);

    // Whether the plan answers for `decision`: its class is the library's own, so none of
    // the members an evaluation calls is overridden.
    static bool appliesTo(const MBaseDecision &decision);
    // The color GetColor() gives when the selection picks `item` (null: none).
    static QColor selectedColor(MDecisionItem *item);
    // GetColor() of `decision`, which the plan answers for.
    static QColor color(MBaseDecision &decision);

    // The decision's item list changed.
    void itemsChanged();
    // The decision's data type, which the evaluations look up in.
    MDataType &dataType() const { return type; }

private:
    struct Entry
    {
        // The item bound here, null when none is.
        MDecisionItem *item = nullptr;
        // The operand of the field that the item's name finds.
        Operand *operand = nullptr;
        // Whether the test compares the field's name with `name` (see above).
        bool checkName = false;
        QString name;
    };

    // A field's value in the current evaluation, and the operand conditions read from it.
    struct Operand
    {
        quint64 evaluation = 0;
        // The field's position in the data type.
        int fieldIndex = 0;
        const QVariant *value = nullptr;
        // Whether `value` is trivial to copy (see variantIsTrivial).
        bool plain = false;
        ConditionOperand operand;
    };

    // What convert() keeps per field beside the operand, out of the way of the tests: the
    // default value when record 0 lacks the field, and the last text converted, with its
    // operand.
    struct OperandStore
    {
        QVariant fallback;
        bool hasText = false;
        QString text;
        ConditionOperand textOperand;
    };

    // The pass calls these; the checker does not follow it, a template, to them.
    void begin(const MDataType::LookupBatch &batch);
    void unbindOnChange();
    void unbindAll();
    // cppcheck-suppress unusedPrivateFunction
    bool rebound(MDecisionItem *item, int position);
    bool asked(MDecisionItem *item);
    bool bind(Entry &e, MDecisionItem *item);
    // cppcheck-suppress unusedPrivateFunction
    void convert(Operand &o);

    MBaseDecision &decision;
    // The decision's data set and its data type: the decision makes the set with itself and
    // never replaces it, and the set's data type is the set's own for its life.
    MDataSet &data;
    MDataType &type;
    QVector<Entry> entries;
    bool entriesStale = true;
    QVector<Operand> operands;
    QVector<OperandStore> stores;
    const MDataType::LookupBatch *batch = nullptr;
    // The revision and the count of item binding changes the bound entries were bound at.
    quint64 revision = 0;
    quint64 bindings = 0;
    quint64 evaluation = 0;
    bool hasRecord = false;
    // The values of record 0, which no one but an item's own IsOk() may change during an
    // evaluation (they are read again after one).
    const MDataFieldValue *values = nullptr;
    int valueCount = 0;
};

// One evaluation through the plan: the selection's test of each item. It holds what the
// tests read as a copy of its own, which the selection keeps as a local: the item data that
// each test writes cannot alias it, so the tests read it from registers. After anything the
// plan does out of line, the copy is taken again. A pass that `readsAhead` asks for the items
// ahead of the one it gives (see prefetch_p.h), for a long list, which does not stay in the
// cache between evaluations.
template <bool readsAhead> class EvaluationPlan::Pass
{
public:
    // Starts an evaluation inside `batch`, open on the decision's data type.
    Pass(EvaluationPlan &plan, const MDataType::LookupBatch &batch) : plan(plan)
    {
        plan.begin(batch);
        load();
    }

    // The length of the decision's item list, and the item at `position` (less than it).
    int count() const { return itemCount; }
    MDecisionItem *itemAt(int position) const
    {
        if (readsAhead && position < readAhead)
            readAheadOf(position);
        return items[position];
    }

    // Whether `item`, found at `position` of the list, holds: what its IsOk() returns, with
    // the same data value left in the item.
    Q_ALWAYS_INLINE bool operator()(MDecisionItem *item, int position)
    {
        const Entry &e = entries[position];
        if (e.item == item && (!e.checkName || sameText(item->field->name, e.name)))
            return test(e, item);
        const bool ok = plan.rebound(item, position);
        load();
        return ok;
    }

private:
    friend class EvaluationPlan;

    // Takes the copy of an evaluation begun before.
    explicit Pass(EvaluationPlan &plan) : plan(plan) { load(); }

    // Asks for what the tests will read of the item a distance ahead.
    void readAheadOf(int position) const
    {
        // What the test reads of an item, its condition and its data value, and what the
        // selection reads, its flags and link, may lie in up to three cache lines.
        if (const MDecisionItem *ahead = items[position + prefetchDistance]) {
            prefetchMember(ahead->logicOpt);
            prefetchMember(ahead->groupItem);
            prefetchMember(ahead->dataValue);
        }
    }

    Q_ALWAYS_INLINE void load()
    {
        items = listElements(plan.decision.items);
        itemCount = int(plan.decision.items.size());
        readAhead = prefetchEnd(itemCount);
        entries = plan.entries.constData();
        evaluation = plan.evaluation;
    }

    Q_ALWAYS_INLINE bool test(const Entry &e, MDecisionItem *item)
    {
        Operand &o = *e.operand;
        if (o.evaluation != evaluation)
            read(o);
        const bool ok = conditionHolds(item->logicOpt, o.operand, item->logicValue);
        QVariant &kept = item->dataValue;
        const QVariant &value = *o.value;
        if (o.plain && (sameTypeWord(kept, value) || variantIsTrivial(kept)))
            copyTrivialVariant(kept, value);
        else
            keepDataValue(kept, value);
        return ok;
    }

    // EvaluationPlan::convert() for the common case, a value of a trivial type in the
    // record, inline. Once per field and evaluation: the record is read through the plan.
    Q_ALWAYS_INLINE void read(Operand &o)
    {
        const int fieldIndex = o.fieldIndex;
        const MDataFieldValue *values = plan.values;
        if (fieldIndex < plan.valueCount && variantIsTrivial(values[fieldIndex].value)) {
            o.value = &values[fieldIndex].value;
            o.plain = true;
            readOperand(*o.value, o.operand);
            o.evaluation = evaluation;
            return;
        }
        plan.convert(o);
    }

    EvaluationPlan &plan;
    MDecisionItem *const *items = nullptr;
    int itemCount = 0;
    int readAhead = 0;
    const Entry *entries = nullptr;
    quint64 evaluation = 0;
};

} // namespace kelvora::internal

#endif
