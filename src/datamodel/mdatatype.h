#ifndef KELVORA_DATAMODEL_MDATATYPE_H
#define KELVORA_DATAMODEL_MDATATYPE_H

#include "kelvora_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QVariant>
#include <QVector>

class MDataFieldType;
class QDataStream;
class QDomElement;

/// A record schema: a named type with an identifier, an object size and an ordered list of
/// field types that it owns.
///
/// A field's index is its position in the list. The data type deletes its fields when they
/// are cleared, removed with `isdel` true, or when it is destroyed; a removal with `isdel`
/// false hands the field back to the caller. The key field is the first field with `isKey`
/// set that was added since the list was last emptied. Its public operations are slots, so
/// they can also be invoked through the meta-object system. Has no parent object.
///
/// Lookups by name and by pointer go through an index of the field list: a hash from name
/// and from pointer to the first position, and a snapshot of each entry (its pointer and a
/// shared copy of its name). The data type's own operations keep the index up to date
/// (after a removal the next lookup rebuilds it). Edits that bypass them (assigning or editing
/// a field's `name`, editing the vector that `GetFieldList()` returns) are found by comparing
/// the snapshot with the list, two pointer comparisons per entry that read no text: since the
/// snapshot shares the name's text, any change of a listed name gives the field other text
/// data. A lookup checks the entries up to the position it finds, or every entry when it
/// finds none, and rebuilds the index when one of them changed. Every answer is thus that of
/// a walk from the front (text of QString::fromRawData changed in place excepted, which that
/// function forbids); a miss, or a hit far down the list, costs a walk of pointer
/// comparisons. Inside a LookupBatch the check runs once, when the batch opens, and every
/// lookup costs constant time.
class KELVORA_EXPORT MDataType : public QObject
{
    Q_OBJECT

public:
    /// Constant-time lookups on one data type for the span of a batch of them.
    ///
    /// Opening the batch checks the whole index against the field list once (rebuilding it
    /// when an entry changed). While it is open, lookups by name and pointer trust the index,
    /// which the data type's own operations keep up to date; they still check the entry
    /// they find and the length of the list, and rebuild the index when either changed. The
    /// code that runs while a batch is open must not rename a listed field by assigning its
    /// `name`, nor replace entries of the vector that `GetFieldList()` returns: such an edit
    /// may stay unseen by a lookup until the batch closes. Batches nest.
    class KELVORA_EXPORT LookupBatch
    {
    public:
        /// Opens a batch on `type`, which must outlive it.
        explicit LookupBatch(MDataType &type);
        /// Closes the batch.
        ~LookupBatch();

        /// A number that stays the same as long as the field list and the names of its fields
        /// do: it changes with every change the data type's own operations make to the list,
        /// and whenever the opening of a batch found an entry or a listed name changed. A
        /// position found by name while it had one value is right while it keeps it (for
        /// the caveats of an open batch, see above). Numbers of different data types are
        /// unrelated.
        quint64 Revision() const;

    private:
        Q_DISABLE_COPY(LookupBatch)

        MDataType &type;
    };

    MDataType();
    /// Deletes every field.
    ~MDataType() override;

    /// Persistence, as MObject's, with `deep` saying whether the field list is included.
    /// Reader and writer must agree on `deep`: the stream does not say.
    virtual void ReadData(int version, QDataStream *stream, bool deep);
    /// Appends the record to `stream`: identifier, name and alias, then with `deep` true the
    /// object size, the field count and each field's record. Null `stream` does nothing.
    virtual void WriteData(int version, QDataStream *stream, bool deep);
    /// Replaces the descriptive members with the attributes of `element`; with `deep` true
    /// also replaces the fields with those of its "DataFieldType" children. Null `element`
    /// does nothing.
    virtual void ReadXml(QDomElement *element, bool deep);
    /// Sets the attributes of the descriptive members on `element`; with `deep` true appends
    /// one "DataFieldType" child per field. Null `element` does nothing.
    virtual void WriteXml(QDomElement *element, bool deep);
    /// "DataType".
    virtual QString TagName();

public slots:
    /// Position of the first field named `nam` (case-sensitive), or -1.
    int FieldIndex(const QString &nam);
    /// Position of the field `t`, or -1; null finds nothing.
    int FieldIndex(MDataFieldType *t);
    /// The first field named `nam`, or null.
    MDataFieldType *GetField(const QString &nam);
    /// The field at `index`, or null outside the list.
    MDataFieldType *GetFieldByIndex(int index);
    /// Takes the first field named `nam` out of the list, deleting it when `isdel` is true.
    /// Returns false when there is none.
    bool RemoveField(const QString &nam, bool isdel = false);
    /// Takes `t` out of the list, deleting it when `isdel` is true. False when not found.
    bool RemoveField(MDataFieldType *t, bool isdel = false);
    /// Takes the entry at `index` out of the list; an index outside it returns false.
    bool RemoveFieldByIndex(int index, bool isdel = false);
    /// Appends `f` and takes ownership. Null, or a field already in the list, is ignored.
    void AddField(MDataFieldType *f);
    /// The field named `nam`, or a new string field of that name appended to the list.
    MDataFieldType *AddStringField(const QString &nam);
    /// The key field, or null.
    MDataFieldType *GetKeyField();
    /// The field list itself. Entries a caller sets to null are skipped by every operation.
    QVector<MDataFieldType *> &GetFieldList();
    /// Deletes the fields and empties name, alias and identifier; keeps `objSize`.
    void Clear();
    /// Deletes every field and resets the key field.
    void ClearFields();
    /// Number of entries in the field list.
    int FieldNum();
    /// The field at `index`, or null outside the list.
    MDataFieldType *FieldAt(int index);
    /// Copies name, alias, identifier and size into `t`; with `deep` true, also replaces
    /// `t`'s fields with copies of these. Null `t`, or this data type itself, does nothing.
    void CopyTo(MDataType *t, bool deep);

public:
    /// The schema's name (attribute TypeName).
    QString typeName;
    /// The display name (attribute TypeAlias).
    QString typeAlias;
    /// The identifier of the schema; invalid at first (attributes TypeID and TypeIDType).
    QVariant typeId;
    /// The object size; 0 at first (attribute ObjSize). Streams carry it in 16 bits.
    int objSize;

private:
    struct NameIndex;

    int indexOfName(const QString &nam);
    int hintedPosition(const QString &nam);
    int indexOfPointer(const MDataFieldType *t);
    template <typename Find> int checkedLookup(Find find);
    bool entryIntact(int position) const;
    bool entriesIntact(int count) const;
    bool indexInStep() const;
    void rebuildIndex();
    void adopt(MDataFieldType *f);
    void detachAt(int position, bool isdel);
    void resetKeyField();

    QVector<MDataFieldType *> fieldList;
    MDataFieldType *keyField;
    QScopedPointer<NameIndex> index;
};

#endif
