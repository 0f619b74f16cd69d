#include "decision/evaluationplan_p.h"

#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/itembindings_p.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"
#include "internal/persist_p.h"

#include <typeinfo>

namespace kelvora::internal {

namespace {

// Whether the dynamic type of `object` is exactly `T`. The addresses of the two type records
// agree unless a program holds two records of one type, where the names decide.
template <typename T, typename Base> Q_ALWAYS_INLINE bool isExactly(const Base &object)
{
    const std::type_info &type = typeid(object);
    return &type == &typeid(T) || type == typeid(T);
}

} // namespace

EvaluationPlan::EvaluationPlan(MBaseDecision &decision)
    : decision(decision), data(*decision.data), type(data.DataType())
{
}

bool EvaluationPlan::appliesTo(const MBaseDecision &decision)
{
    return isExactly<MColorDecision>(decision);
}

QColor EvaluationPlan::selectedColor(MDecisionItem *item)
{
    if (item && isExactly<MColorDecisionItem>(*item))
        return static_cast<const MColorDecisionItem *>(item)->valueColor;
    return colorFromText(item ? item->GetValue().toString() : QString());
}

QColor EvaluationPlan::color(MBaseDecision &decision)
{
    return selectedColor(decision.selectThroughPlan());
}

void EvaluationPlan::itemsChanged()
{
    entriesStale = true;
}

// A new evaluation as far as values go: record 0 read again and every field's value converted
// again at its next test. The entries are made anew when the item list changed, so that there
// is one for each position a test may ask for, and unbound when the revision or the count of
// item binding changes moved, or when there is no record 0, so that every test goes through
// rebound(), which fails at once.
void EvaluationPlan::begin(const MDataType::LookupBatch &openBatch)
{
    batch = &openBatch;
    if (entriesStale) {
        // One more than there are items: a chain walk tests the item a link leads to at the
        // position after the one it comes from, which may be the list's length.
        entries.fill(Entry(), decision.items.size() + 1);
        entriesStale = false;
    }
    unbindOnChange();
    ++evaluation;
    hasRecord = data.DataNum() > 0;
    if (!hasRecord)
        unbindAll();
    MDataObject *record = data.DataAt(0);
    const QVector<MDataFieldValue> *list = record ? &record->GetFieldList() : nullptr;
    values = list ? list->constData() : nullptr;
    valueCount = list ? int(list->size()) : 0;
}

inline void EvaluationPlan::unbindOnChange()
{
    const quint64 currentRevision = batch->Revision();
    const quint64 currentBindings = itemBindingCount();
    if (currentRevision == revision && currentBindings == bindings)
        return;
    revision = currentRevision;
    bindings = currentBindings;
    unbindAll();
}

// Every entry binds again at its next test.
inline void EvaluationPlan::unbindAll()
{
    entries.fill(Entry());
}

// The test of an item whose entry is not bound to it as it should be.
bool EvaluationPlan::rebound(MDecisionItem *item, int position)
{
    if (position >= entries.size() || !isExactly<MColorDecisionItem>(*item) ||
        item->decision != &decision)
        return asked(item);
    // Without a field or a record the item's IsOk() fails at once.
    if (!item->field || !hasRecord)
        return false;
    if (!bind(entries[position], item))
        return false;
    return Pass<false>(*this).test(entries[position], item);
}

// The item's own IsOk(); whatever it changed is read again. The test may evaluate this
// decision again, which begins an evaluation inside a batch of its own and closes that batch
// before it returns: this evaluation goes on in its own.
bool EvaluationPlan::asked(MDecisionItem *item)
{
    const MDataType::LookupBatch *open = batch;
    const bool ok = item->IsOk();
    begin(*open);
    return ok;
}

// Binds `e` to `item` when the item's name finds a field; an item whose name finds none
// fails its test, as its IsOk() does, and stays unbound.
bool EvaluationPlan::bind(Entry &e, MDecisionItem *item)
{
    const MDataFieldType *field = item->field;
    const int fieldIndex = type.FieldIndex(field->name);
    // The lookup may have rebuilt the index, which unbinds what was bound before.
    unbindOnChange();
    if (fieldIndex < 0)
        return false;
    if (operands.size() < type.FieldNum()) {
        // The operands move: the entries that point to them are unbound, and the values
        // read into them are read again.
        unbindAll();
        operands.resize(type.FieldNum());
        stores.resize(type.FieldNum());
        for (int i = 0; i < operands.size(); ++i)
            operands[i].fieldIndex = i;
        ++evaluation;
    }
    e.item = item;
    e.operand = &operands[fieldIndex];
    e.checkName = type.FieldAt(fieldIndex) != field;
    e.name = e.checkName ? field->name : QString();
    return true;
}

void keepDataValue(QVariant &kept, const QVariant &value)
{
    if (!sameVariantBytes(kept, value) && !sharesText(kept, value))
        kept = value;
}

// Reads the value of the field of `o` in record 0 into `o` as MDecisionItem::IsOk() reads
// it: in place, or the default the data set gives when the record lacks it. A text converts
// as the last text converted here when it is the very same text.
void EvaluationPlan::convert(Operand &o)
{
    const int fieldIndex = o.fieldIndex;
    OperandStore &store = stores[fieldIndex];
    if (fieldIndex < valueCount) {
        o.value = &values[fieldIndex].value;
    } else {
        const MDataFieldValue fallback = data.GetFieldValueByIndex(fieldIndex, 0);
        store.fallback = fallback.value;
        o.value = &store.fallback;
    }
    o.plain = variantIsTrivial(*o.value);
    o.evaluation = evaluation;
    const QString *text = heldText(*o.value);
    if (!text) {
        readOperand(*o.value, o.operand);
        return;
    }
    if (!store.hasText || !sameText(*text, store.text)) {
        store.text = *text;
        readOperand(*o.value, store.textOperand);
        store.hasText = true;
    }
    o.operand = store.textOperand;
}

} // namespace kelvora::internal
