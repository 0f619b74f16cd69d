#include "decision/evaluationplan_p.h"

#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"
#include "internal/persist_p.h"

#include <typeinfo>

namespace kelvora::internal {

EvaluationPlan::EvaluationPlan(MBaseDecision &decision) : decision(decision) {}

bool EvaluationPlan::appliesTo(const MBaseDecision &decision)
{
    return typeid(decision) == typeid(MColorDecision);
}

QColor EvaluationPlan::selectedColor(MDecisionItem *item)
{
    if (item && typeid(*item) == typeid(MColorDecisionItem))
        return static_cast<const MColorDecisionItem *>(item)->valueColor;
    return colorFromText(item ? item->GetValue().toString() : QString());
}

void EvaluationPlan::itemsChanged()
{
    entriesStale = true;
}

void EvaluationPlan::begin(const MDataType::LookupBatch &openBatch)
{
    if (entriesStale) {
        entries.clear();
        entries.reserve(decision.items.size());
        for (MDecisionItem *item : qAsConst(decision.items)) {
            Entry e;
            e.item = item;
            e.ownClass = item && typeid(*item) == typeid(MColorDecisionItem);
            entries.append(e);
        }
        entriesStale = false;
        entryData = entries.data();
        entryCount = int(entries.size());
    }
    batch = &openBatch;
    readRecord();
}

// A new evaluation as far as values go: record 0 and the field list read again, every
// field's value converted again at its next test.
void EvaluationPlan::readRecord()
{
    revision = batch->Revision();
    ++evaluation;
    MDataSet *data = decision.data;
    hasRecord = data->DataNum() > 0;
    testedCount = hasRecord ? entryCount : 0;
    MDataObject *record = data->DataAt(0);
    const QVector<MDataFieldValue> *list = record ? &record->GetFieldList() : nullptr;
    values = list ? list->constData() : nullptr;
    valueCount = list ? int(list->size()) : 0;
}

// holds() for an entry that is not bound as it should be.
bool EvaluationPlan::rebound(MDecisionItem *item, int position)
{
    if (position >= entryCount)
        return asked(item);
    Entry &e = entryData[position];
    if (e.item != item || !e.ownClass || item->decision != &decision)
        return asked(item);
    const MDataFieldType *field = item->field;
    // Without a field or a record the item's IsOk() fails at once.
    if (!field || !hasRecord)
        return false;
    bind(e, field);
    return test(e, item);
}

// The item's own IsOk(); whatever it changed is read again. The test may evaluate this
// decision again, which begins an evaluation inside a batch of its own and closes that batch
// before it returns: this evaluation goes on in its own.
bool EvaluationPlan::asked(MDecisionItem *item)
{
    const MDataType::LookupBatch *open = batch;
    const bool ok = item->IsOk();
    batch = open;
    readRecord();
    return ok;
}

void EvaluationPlan::bind(Entry &e, const MDataFieldType *field)
{
    MDataType &type = decision.data->DataType();
    e.field = field;
    e.name = field->name;
    e.fieldIndex = type.FieldIndex(field->name);
    // The lookup may have rebuilt the index.
    revision = batch->Revision();
    e.revision = revision;
    if (operands.size() < type.FieldNum()) {
        operands.resize(type.FieldNum());
        stores.resize(type.FieldNum());
        operandData = operands.data();
        // The operands and stores moved, and with them the fallbacks values may point to.
        ++evaluation;
    }
}

// Reads the value of field `fieldIndex` in record 0 into `o` as MDecisionItem::IsOk() reads
// it: in place, or the default the data set gives when the record lacks it. A text converts
// as the last text converted here when it is the very same text.
void EvaluationPlan::convert(Operand &o, int fieldIndex)
{
    OperandStore &store = stores[fieldIndex];
    if (fieldIndex < valueCount) {
        o.value = &values[fieldIndex].value;
    } else {
        const MDataFieldValue fallback = decision.data->GetFieldValueByIndex(fieldIndex, 0);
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
