#ifndef KELVORA_DATAMODEL_MDATASET_H
#define KELVORA_DATAMODEL_MDATASET_H

#include "datamodel/mdatafieldvalue.h"
#include "datamodel/mdatatype.h"

#include <QObject>
#include <QVector>

class MDataObject;

/// A table: a data type and an ordered list of records that the set owns.
///
/// Values are read and written by field name or index and record index. Writes grow the
/// table (entries between the old end and a new record stay null); reads of a value that a
/// record lacks give the field's default value, and never change the set. Writes maintain
/// the change flag of each value. The set deletes its records on `Clear`, on a `CopyTo`
/// into it and when destroyed, also records a caller appended through `DataList()`. Its
/// operations but `CopyTo` are slots. Has no parent object.
class KELVORA_EXPORT MDataSet : public QObject
{
    Q_OBJECT

public:
    /// No records, and an empty data type of its own.
    MDataSet();
    /// Deletes every record; an MDataSet also deletes its own data type's fields.
    ~MDataSet() override;

    /// Replaces `set`'s records with copies of this set's non-null records (identifier
    /// always, values with `deep` true) and copies the data type into `set`'s data type
    /// (its fields too with `deep` true). Null `set`, or this set, does nothing.
    void CopyTo(MDataSet *set, bool deep);

    /// Growing writes stop at these bounds: a write beyond them does nothing.
    static constexpr int maxRecordIndex = (1 << 24) - 1;
    /// Field indexes below this bound can be written even when the data type has fewer
    /// fields; at or above it a write needs a field of that index.
    static constexpr int minValueCapacity = 65536;

public slots:
    /// The value of field `sName` in record `nObjIndex`; an empty value for an unknown name.
    MDataFieldValue GetFieldValue(const QString &sName, int nObjIndex = 0);
    /// Writes `v` into field `sName` of record `nObjIndex`; an unknown name does nothing.
    void SetFieldValue(MDataFieldValue &v, const QString &sName, int nObjIndex = 0);
    /// A copy of the value, or the field's default value (a string variant of its
    /// `defaultValue`) when the record lacks it; an empty value for a negative or unknown
    /// field index.
    MDataFieldValue GetFieldValueByIndex(int nFieldIndex, int nObjIndex = 0);
    /// Stores a copy of `v`, creating the record and padding its values as needed. The
    /// stored value's change flag says whether it differs from what was there. Negative
    /// indexes, a record index above `maxRecordIndex`, or a field index at or above both
    /// the field count and `minValueCapacity`, do nothing.
    void SetFieldValueByIndex(MDataFieldValue &v, int nFieldIndex, int nObjIndex = 0);
    /// Deletes every record. The data type is not touched.
    void Clear();
    /// Number of entries in the record list, null entries included.
    int DataNum();
    /// The record at `index` (possibly null), or null outside the list.
    MDataObject *DataAt(int index);
    /// The data type the set works with.
    virtual MDataType &DataType();
    /// The record list itself; the set owns what is in it.
    QVector<MDataObject *> &DataList();
    /// True when any value of any record has its change flag set.
    bool IsChanged();
    /// Pads every record to the data type's field count with empty values.
    void FillData();
    /// Makes both variants of every value invalid and marks each as changed.
    void ClearFieldValue();
    /// Sets the change flag of every value to `b`.
    void SetChanged(bool b);

protected:
    /// The set's own data type, which DataType() gives unless a derived set works with
    /// another; destroyed, with its fields, with the set.
    MDataType ownType;
    /// The records, owned by the set; entries may be null.
    QVector<MDataObject *> dataList;
    /// True in a set that works with a data type that belongs to someone else (see
    /// MDataObjectSet), whose destructor then does not clear `ownType` first; false here.
    bool typeIsExternal;

private:
    MDataObject *recordForWrite(int nObjIndex);
};

#endif
