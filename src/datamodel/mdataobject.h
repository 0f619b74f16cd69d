#ifndef KELVORA_DATAMODEL_MDATAOBJECT_H
#define KELVORA_DATAMODEL_MDATAOBJECT_H

#include "datamodel/mdatafieldvalue.h"
#include "datamodel/mobject.h"

#include <QVector>

class MDataType;

/// One record: an identifier and one value per field, bound to the data type that
/// describes its fields. Value i belongs to field i; the record keeps no field names.
///
/// The record owns its values and never deletes its data type, which must outlive it. Its
/// persistence forms are positional and do not carry the data type. In XML a value is its
/// text with the stored type number; values of the char types are written as their number.
class KELVORA_EXPORT MDataObject : public MObject
{
public:
    /// No identifier and no values, bound to `t` (not owned, may be null).
    explicit MDataObject(MDataType *t);
    /// Copies identifier, values and the data type pointer (shared, not owned).
    MDataObject(const MDataObject &other) = default;
    /// Assigns identifier, values and the data type pointer; both records then share the data
    /// type.
    MDataObject &operator=(const MDataObject &other) = default;
    ~MDataObject() override;

    /// The data type this record is bound to.
    MDataType *DataType();
    /// The values themselves.
    QVector<MDataFieldValue> &GetFieldList();
    /// The number of fields the record should have: its data type's field count, or the
    /// number of values when it has no data type.
    int FieldNum();
    /// The value at `index`, clamped to the first or last value outside the list. A record
    /// without values first receives one empty value, so the reference is always valid.
    MDataFieldValue &FieldAt(int index);
    /// True when any value has its change flag set.
    bool IsChanged();
    /// Inserts `v` before `index`; a negative index or one past the end appends.
    void AddData(MDataFieldValue v, int index);
    /// Removes the value at `index`; outside the list nothing happens.
    void RemoveData(int index);
    /// Drops the identifier and every value; the data type stays.
    void Clear();

    QString TagName() override;
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The record's identifier; invalid at first (XML attributes objId and Type).
    QVariant objId;

private:
    QVector<MDataFieldValue> valueList;
    MDataType *dataType;
};

#endif
