#ifndef KELVORA_DECISION_MBASEDECISION_H
#define KELVORA_DECISION_MBASEDECISION_H

#include "kelvora_export.h"

#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QVariant>

class MDataFieldType;
class MDataObject;
class MDataSet;
class MDecisionItem;
class QDataStream;
class QDomElement;

namespace kelvora::internal {
class EvaluationPlan;
}

/// An ordered list of decision items that grades one record: the first item, or chain of
/// items, whose condition holds gives the decision's value.
///
/// The decision owns its items and a data set. The data set's data type lists the items'
/// own field definitions (a field name once, the first item's definition), and its first
/// record holds the values the items test; set them through `GetData()`. Chains are made
/// by `UpdateGroupItems()` from the items' group flags. A template decision binds all its
/// items to the first field of a data set given to `RebuildTemplateData`. Subclasses give
/// the value type, the default value, the item kind and the XML tag.
///
/// The selection, `GetMultiValue`, `RebuildDataSet`, `RebuildTemplateData` and `CopyTo` (on
/// the target's data type) look field names up inside an MDataType::LookupBatch, so that
/// each item costs constant time however many there are. Overrides of what they call
/// (`IsOk()`, `Clone()`, `AddItem()`) must therefore not rename a listed field by assigning
/// its name, nor edit the field list directly (see MDataType::LookupBatch).
///
/// A decision of the library's own class keeps, between evaluations, where each item's field
/// is in the field list, and checks at each evaluation that the list, the listed names and
/// each item's field name are as they were (see MDataType::LookupBatch::Revision); values are
/// read afresh at each evaluation, each field's once. Items of a derived class, and derived
/// decisions, are evaluated through their virtual members.
class KELVORA_EXPORT MBaseDecision
{
public:
    /// An empty decision with this id.
    explicit MBaseDecision(int id = 0);
    /// An independent duplicate of `other`, made as `CopyTo` makes one: items cloned and
    /// chained, data type header copied, no record.
    MBaseDecision(const MBaseDecision &other);
    /// Clears this decision, then fills it as the copy constructor does.
    MBaseDecision &operator=(const MBaseDecision &other);
    /// Deletes the items, then the data set.
    virtual ~MBaseDecision();

    /// The value of the item that `GetRightItem()` selects; invalid when none holds.
    virtual QVariant GetValue();
    /// Selection: in list order, the first single item that holds and is not a flash item,
    /// or the last item of the first chain that holds. A holding flash item met before is
    /// remembered (`IsFlash()`, `GetFlashItem()`) and skipped. Null when nothing holds.
    virtual MDecisionItem *GetRightItem();
    /// Appends the values of the first `count` holding items, in list order, ignoring links
    /// and flash flags; the list is not cleared. False, and no change, when `count` < 1.
    virtual bool GetMultiValue(int count, QList<QVariant> &values);
    /// The kind code of the decision.
    virtual char GetType() = 0;
    /// The kind's default value.
    virtual QVariant DefaultValue() = 0;
    /// Empties the records and the field list (without deleting), then lists the field
    /// definition of each item, a field name once. Returns the data set.
    virtual MDataSet *RebuildDataSet();
    /// Appends `item`, takes ownership and binds it to this decision; lists its field
    /// definition unless this is a template or a field of that name is listed. Null does
    /// nothing; an item added twice is still deleted once. A new name is checked against
    /// every listed field; a host that adds many items holds an MDataType::LookupBatch on
    /// `GetData()->DataType()` meanwhile, which makes each addition constant time.
    virtual void AddItem(MDecisionItem *item);
    /// A new item of the decision's kind, bound to it and appended; its field definition is
    /// not listed until `RebuildDataSet()`.
    virtual MDecisionItem *NewItem() = 0;
    /// Takes `item` out of the list (its first occurrence; every occurrence when deleting)
    /// and its field definition out of the data type, even when it was not in the list.
    /// With `isdel` true the item is deleted, else the caller owns it. Links to it and the
    /// flash item are reset. Null does nothing.
    virtual void RemoveItem(MDecisionItem *item, bool isdel);
    /// The decision's number, for the host; persisted, not used in the selection.
    virtual int GetId();
    /// Sets the decision's number; streams carry its low 16 bits.
    virtual void SetId(int id);
    /// The data set; the decision keeps ownership.
    virtual MDataSet *GetData();
    /// Deletes the records and the items and clears the data type; keeps id, name and the
    /// template flag.
    virtual void Clear();
    /// Persistence; a null stream or element does nothing. `version` is handed unchanged to
    /// nested objects. Readers rebuild the field list from the items before they read the
    /// record; chains stay unlinked until `UpdateGroupItems()`.
    virtual void ReadData(int version, QDataStream *stream);
    /// Appends id (16 bits), name, the count and records of the non-null items, the data type
    /// header, and a flag byte followed, when the data set has a record, by its first record.
    virtual void WriteData(int version, QDataStream *stream);
    /// Clears the decision, then reads the items, id, name, the data type header and the
    /// first record from `element`, as WriteXml leaves them.
    virtual void ReadXml(QDomElement *element);
    /// Sets the attributes Id and Name on `element` and appends the children "DataType"
    /// (header only), "DataObject" (only when the data set has a record) and
    /// "DecisionItems" (one element per non-null item, named by its TagName()).
    virtual void WriteXml(QDomElement *element);
    /// The tag of the decision's XML element.
    virtual QString TagName() = 0;
    /// Adds clones of the items to `target` (after its own) and chains them; copies id,
    /// name, template and flash flags and the data type header. Null `target`, or this
    /// decision, does nothing.
    virtual void CopyTo(MBaseDecision *target);

    /// The entry at `index` (possibly null), or null outside the list.
    MDecisionItem *DecisionAt(int index);
    /// Number of entries, null entries included.
    int DecisionNum();
    /// Whether the last selection met a holding flash item, and the first one it met.
    bool IsFlash();
    /// The first holding flash item the last selection met, or null; not owned by the caller.
    MDecisionItem *GetFlashItem();
    /// A template decision binds every item to one field (see `RebuildTemplateData`).
    bool IsTemplate();
    /// Makes the decision a template or not; the items and the data type stay as they are
    /// until the next `RebuildTemplateData`.
    void SetTemplate(bool isTemplate);
    /// The decision's name, for the host; persisted.
    QString GetName();
    /// Sets the decision's name.
    void SetName(const QString &name);
    /// For a template: binds every item to the first field of `source`'s data type (its
    /// content is copied into each item's definition) and lists one definition. Also takes
    /// over the source's type name. Not a template, or null `source`, does nothing.
    void RebuildTemplateData(MDataSet *source);
    /// Links each entry whose group flag is set to the entry after it.
    void UpdateGroupItems();
    /// Renames the field `from` to `to` in every item's definition.
    void InterchangeField(const QString &from, const QString &to);

protected:
    /// Appends `item` and takes ownership without listing its field definition, for
    /// `NewItem()`. Returns `item`.
    MDecisionItem *AppendUnlisted(MDecisionItem *item);

private:
    friend class kelvora::internal::EvaluationPlan;

    MDecisionItem *selectThroughPlan();
    template <typename Holds> MDecisionItem *select(Holds &holds);
    template <typename Holds> bool walkChain(MDecisionItem *&r, int &i, bool ok, Holds &holds);
    void copyInto(MBaseDecision *target) const;
    void deleteItems();
    void listField(MDecisionItem *item);
    void unlistFields();
    void unlinkFrom(const MDecisionItem *removed);
    MDataObject *recordForRead();
    MDataObject *firstRecord() const;

    QList<MDecisionItem *> items;
    MDataSet *data;
    int id;
    QString name;
    bool flash;
    MDecisionItem *flashItem;
    bool isTemplate;
    QScopedPointer<kelvora::internal::EvaluationPlan> plan;
};

#endif
