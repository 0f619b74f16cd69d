/*
 * Stores a table as a list of owned record pointers that may have null gaps. Access by name looks
 * the field up in the data type and then takes the path by index; writes create what is missing
 * and set the change flag by comparing old and new. Outside the destructor the data type is
 * reached through the virtual DataType(), so a derived set can supply another one.
 */
#include "datamodel/mdataset.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset_p.h"

#include <algorithm>

MDataSet::MDataSet() : QObject(nullptr), typeIsExternal(false) {}

MDataSet::~MDataSet()
{
    // Records go before the fields of the data type they point to.
    Clear();
    if (!typeIsExternal)
        ownType.Clear();
}

MDataType &MDataSet::DataType()
{
    return ownType;
}

QVector<MDataObject *> &MDataSet::DataList()
{
    return dataList;
}

int MDataSet::DataNum()
{
    return int(dataList.size());
}

MDataObject *MDataSet::DataAt(int index)
{
    return index >= 0 && index < dataList.size() ? dataList.at(index) : nullptr;
}

void MDataSet::Clear()
{
    // Null gaps need no check, as deleting null does nothing.
    qDeleteAll(dataList);
    dataList.clear();
}

MDataFieldValue MDataSet::GetFieldValue(const QString &sName, int nObjIndex)
{
    const int index = DataType().FieldIndex(sName);
    return index < 0 ? MDataFieldValue() : GetFieldValueByIndex(index, nObjIndex);
}

void MDataSet::SetFieldValue(MDataFieldValue &v, const QString &sName, int nObjIndex)
{
    const int index = DataType().FieldIndex(sName);
    if (index >= 0)
        SetFieldValueByIndex(v, index, nObjIndex);
}

MDataFieldValue MDataSet::GetFieldValueByIndex(int nFieldIndex, int nObjIndex)
{
    if (nFieldIndex < 0)
        return MDataFieldValue();
    MDataObject *record = DataAt(nObjIndex);
    if (record && nFieldIndex < record->GetFieldList().size())
        return record->GetFieldList().at(nFieldIndex);
    // Reached for a missing record as well as for one with too few values. A stored invalid value
    // was returned above and does not get the default.
    const MDataFieldType *field = DataType().FieldAt(nFieldIndex);
    return field ? MDataFieldValue(QVariant(field->defaultValue)) : MDataFieldValue();
}

// The record at nObjIndex, created (and the list grown with null entries) when missing.
MDataObject *MDataSet::recordForWrite(int nObjIndex)
{
    // Writing record 4 of a set with 2 entries resizes to 5, leaving 2 and 3 null. The index must
    // not be negative; the caller has checked it.
    if (nObjIndex >= dataList.size())
        dataList.resize(nObjIndex + 1);
    MDataObject *&slot = dataList[nObjIndex];
    if (!slot)
        slot = new MDataObject(&DataType());
    return slot;
}

// `v` is taken by non-const reference as the slot signature has always been; it is not changed.
// cppcheck-suppress constParameter
void MDataSet::SetFieldValueByIndex(MDataFieldValue &v, int nFieldIndex, int nObjIndex)
{
    // With 3 fields, field index 10 is accepted and 65536 is refused.
    if (nFieldIndex < 0 || nObjIndex < 0 || nObjIndex > maxRecordIndex ||
        nFieldIndex >= qMax(DataType().FieldNum(), minValueCapacity))
        return;
    // `v` may refer into the very record that is about to grow: copy it first.
    MDataFieldValue incoming(v);
    QVector<MDataFieldValue> &values = recordForWrite(nObjIndex)->GetFieldList();
    if (nFieldIndex >= values.size())
        values.resize(nFieldIndex + 1);
    MDataFieldValue &stored = values[nFieldIndex];
    // Compared before the move below overwrites the stored value. Writing 5 over 4 sets the flag
    // and writing 5 again clears it, so it reflects the last write alone.
    const bool changed = !kelvora::internal::sameVariant(incoming.value, stored.value) ||
                         !kelvora::internal::sameVariant(incoming.secondValue, stored.secondValue);
    stored = std::move(incoming);
    stored.changed = changed;
}

bool MDataSet::IsChanged()
{
    return std::any_of(dataList.cbegin(), dataList.cend(),
                       [](MDataObject *record) { return record && record->IsChanged(); });
}

void MDataSet::FillData()
{
    const int n = DataType().FieldNum();
    for (MDataObject *record : qAsConst(dataList)) {
        // The padding is stored as invalid values, so later reads return those instead of the
        // field's default.
        if (record && record->GetFieldList().size() < n)
            record->GetFieldList().resize(n);
    }
}

void MDataSet::ClearFieldValue()
{
    for (MDataObject *record : qAsConst(dataList)) {
        if (!record)
            continue;
        for (MDataFieldValue &v : record->GetFieldList()) {
            v.value = QVariant();
            v.secondValue = QVariant();
            v.changed = true;
        }
    }
}

void MDataSet::SetChanged(bool b)
{
    for (MDataObject *record : qAsConst(dataList)) {
        if (!record)
            continue;
        for (MDataFieldValue &v : record->GetFieldList())
            v.changed = b;
    }
}

void MDataSet::CopyTo(MDataSet *set, bool deep)
{
    if (!set || set == this)
        return;
    set->Clear();
    // A target that shares this set's data type keeps its fields: copying a data type onto
    // itself does nothing.
    DataType().CopyTo(&set->DataType(), deep);
    MDataType *targetType = &set->DataType();
    for (MDataObject *record : qAsConst(dataList)) {
        // Gaps are dropped and positions close up: records at 0 and 2 around a null entry become 0
        // and 1 in the target.
        if (!record)
            continue;
        auto *copy = new MDataObject(targetType);
        copy->objId = record->objId;
        // Change flags travel with the values; a shallow copy has no values at all.
        if (deep)
            copy->GetFieldList() = record->GetFieldList();
        set->dataList.append(copy);
    }
}
