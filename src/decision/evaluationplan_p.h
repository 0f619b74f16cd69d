#ifndef KELVORA_DECISION_EVALUATIONPLAN_P_H
#define KELVORA_DECISION_EVALUATIONPLAN_P_H

// The evaluation of a decision of the library's own classes, resolved once and tested many
// times. Not part of the public interface.

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdatatype.h"
#include "decision/condition_p.h"
#include "decision/mdecisionitem.h"
#include "internal/qtcompat_p.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVector>

class MBaseDecision;

namespace kelvora::internal {

// Tests a decision's items as their IsOk() does, without looking each item's field up by
// name and converting its value at each test.
//
// What is kept between evaluations, and what it depends on:
// - one entry per list position: the item, and whether its class is the library's own (a
//   derived class may override IsOk(), and is asked). The decision resets the entries
//   whenever its item list changes; an entry whose item is no longer at its position is not
//   used.
// - per entry, the position of the item's field in the decision's data type: valid for the
//   item's field object, its name (a shared copy, whose text data any change of the name
//   replaces, see sameText) and the data type's LookupBatch::Revision(), which changes with
//   the field list and with any listed name. All three are compared at each test; a
//   difference looks the name up again.
// - per field position, the last text value converted there and its operand: a text value
//   of the very same text (see sameText, which the kept copy makes exact) converts the same,
//   since a text's operand depends on nothing but its characters.
// - per item, the color its color name gives, which MColorDecisionItem keeps with the name.
// - nothing of the item's condition: operator and logic value are read at each test; the
//   item's decision is compared with this one at each test (an item bound to another
//   decision is asked).
// Values are never kept across evaluations: each field's value is converted once per
// evaluation, at the first test that reads it, and again after any item's own IsOk() ran,
// since an override may change the values.
class EvaluationPlan
{
public:
    explicit EvaluationPlan(MBaseDecision &decision);

    // Whether the plan answers for `decision`: its class is the library's own, so none of
    // the members an evaluation calls is overridden.
    static bool appliesTo(const MBaseDecision &decision);
    // The color GetColor() gives when the selection picks `item` (null: none).
    static QColor selectedColor(MDecisionItem *item);

    // The decision's item list changed.
    void itemsChanged();
    // Starts an evaluation inside `batch`, open on the decision's data type.
    void begin(const MDataType::LookupBatch &batch);
    // Whether `item`, found at `position` of the list, holds: what its IsOk() returns, with
    // the same data value left in the item.
    bool holds(MDecisionItem *item, int position);

private:
    struct Entry
    {
        MDecisionItem *item = nullptr;
        bool ownClass = false;
        int fieldIndex = -1;
        const MDataFieldType *field = nullptr;
        // Set by bind(): the fields above are those of this revision of the data type, and
        // of `field` named `name`. No revision is `unbound`.
        quint64 revision = unbound;
        QString name;
    };

    // A field's value in the current evaluation, and the operand conditions read from it.
    struct Operand
    {
        quint64 evaluation = 0;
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

    static constexpr quint64 unbound = ~quint64(0);

    bool rebound(MDecisionItem *item, int position);
    bool test(const Entry &e, MDecisionItem *item);
    bool asked(MDecisionItem *item);
    void bind(Entry &e, const MDataFieldType *field);
    void read(Operand &o, int fieldIndex);
    void convert(Operand &o, int fieldIndex);
    void readRecord();

    MBaseDecision &decision;
    QVector<Entry> entries;
    bool entriesStale = true;
    QVector<Operand> operands;
    QVector<OperandStore> stores;
    // The data of `entries` and `operands`, detached, for the tests.
    Entry *entryData = nullptr;
    int entryCount = 0;
    // The entries that holds() may test at once: none while there is no record 0.
    int testedCount = 0;
    Operand *operandData = nullptr;
    const MDataType::LookupBatch *batch = nullptr;
    quint64 revision = 0;
    quint64 evaluation = 0;
    bool hasRecord = false;
    // The values of record 0, which no one but an item's own IsOk() may change during an
    // evaluation (they are read again after one).
    const MDataFieldValue *values = nullptr;
    int valueCount = 0;
};

// Inline, as the selection's loop calls it for each item. An entry that is bound, for this
// item, this decision, this field object and name and this revision, is tested at once, when
// there is a record 0 (test() takes that as given).
Q_ALWAYS_INLINE bool EvaluationPlan::holds(MDecisionItem *item, int position)
{
    if (position < testedCount) {
        const Entry &e = entryData[position];
        const MDataFieldType *field = item->field;
        if (e.item == item && e.revision == revision && e.field == field &&
            item->decision == &decision && sameText(field->name, e.name))
            return test(e, item);
    }
    return rebound(item, position);
}

Q_ALWAYS_INLINE bool EvaluationPlan::test(const Entry &e, MDecisionItem *item)
{
    const int fieldIndex = e.fieldIndex;
    if (fieldIndex < 0)
        return false;
    Operand &o = operandData[fieldIndex];
    if (o.evaluation != evaluation)
        read(o, fieldIndex);
    const bool ok = conditionHolds(item->logicOpt, o.operand, item->logicValue);
    if (o.plain && variantIsTrivial(item->dataValue))
        item->dataValue.data_ptr() = o.value->data_ptr();
    else if (!sharesText(item->dataValue, *o.value))
        item->dataValue = *o.value;
    return ok;
}

// convert() for the common case, a value of a trivial type in the record, inline.
Q_ALWAYS_INLINE void EvaluationPlan::read(Operand &o, int fieldIndex)
{
    if (fieldIndex < valueCount && variantIsTrivial(values[fieldIndex].value)) {
        o.value = &values[fieldIndex].value;
        o.plain = true;
        readOperand(*o.value, o.operand);
        o.evaluation = evaluation;
        return;
    }
    convert(o, fieldIndex);
}

} // namespace kelvora::internal

#endif
