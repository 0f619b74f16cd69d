#include "decision/mbasedecision.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/evaluationplan_p.h"
#include "decision/mdecisionitem.h"
#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>
#include <QSet>
#include <QVarLengthArray>

using namespace kelvora::internal;

namespace {
QString itemsTag()
{
    return QStringLiteral("DecisionItems");
}

// The selection's test without a plan: each item's IsOk().
struct ItemTest
{
    const QList<MDecisionItem *> &items;

    int count() const { return int(items.size()); }
    MDecisionItem *itemAt(int position) const { return items.at(position); }
    bool operator()(MDecisionItem *item, int) const { return item->IsOk(); }
};

// The items that a chain walk has met: a short list, and a hash besides once the chain is
// long, so that a walk costs constant time per link.
class WalkedItems
{
public:
    // False when `item` was met already.
    bool insert(const MDecisionItem *item)
    {
        if (hashed.isEmpty() && recent.size() < shortChain) {
            if (recent.contains(item))
                return false;
            recent.append(item);
            return true;
        }
        if (hashed.isEmpty())
            hashed = QSet<const MDecisionItem *>(recent.cbegin(), recent.cend());
        const int before = int(hashed.size());
        hashed.insert(item);
        return hashed.size() != before;
    }

private:
    static constexpr int shortChain = 8;

    QVarLengthArray<const MDecisionItem *, shortChain> recent;
    QSet<const MDecisionItem *> hashed;
};
} // namespace

MBaseDecision::MBaseDecision(int id)
    : data(new MDataSet), id(id), flash(false), flashItem(nullptr), isTemplate(false),
      plan(new EvaluationPlan(*this))
{
}

MBaseDecision::MBaseDecision(const MBaseDecision &other) : MBaseDecision(0)
{
    other.copyInto(this);
}

MBaseDecision &MBaseDecision::operator=(const MBaseDecision &other)
{
    if (this != &other) {
        Clear();
        other.copyInto(this);
    }
    return *this;
}

MBaseDecision::~MBaseDecision()
{
    deleteItems();
    delete data;
}

QVariant MBaseDecision::GetValue()
{
    MDecisionItem *r = GetRightItem();
    return r ? r->GetValue() : QVariant();
}

MDecisionItem *MBaseDecision::GetRightItem()
{
    if (EvaluationPlan::appliesTo(*this))
        return selectThroughPlan();
    const MDataType::LookupBatch batch(data->DataType());
    ItemTest isOk{items};
    return select(isOk);
}

// GetRightItem() of a decision that the plan answers for.
MDecisionItem *MBaseDecision::selectThroughPlan()
{
    const MDataType::LookupBatch batch(plan->dataType());
    if (prefetchEnd(int(items.size())) > 0) {
        EvaluationPlan::Pass<true> pass(*plan, batch);
        return select(pass);
    }
    EvaluationPlan::Pass<false> pass(*plan, batch);
    return select(pass);
}

// The selection, through `holds`: its count() and itemAt() give the item list as it stands
// (a test may change it), holds(item, position) whether an item holds. Inline, so that the
// plan's pass stays a local of its caller.
template <typename Holds> Q_ALWAYS_INLINE MDecisionItem *MBaseDecision::select(Holds &holds)
{
    flash = false;
    flashItem = nullptr;
    for (int i = 0; i < holds.count(); ++i) {
        MDecisionItem *r = holds.itemAt(i);
        if (!r)
            continue;
        const bool ok = holds(r, i);
        if (r->groupItem) {
            // Copies, so that `r` and `i` stay out of memory in the loop.
            MDecisionItem *last = r;
            int walked = i;
            if (walkChain(last, walked, ok, holds))
                return last;
            i = walked;
            continue;
        }
        if (ok && !r->flash)
            return r;
        if (ok && !flash) {
            flash = true;
            flashItem = r;
        }
    }
    return nullptr;
}

// Combines the chain that starts at `r` from left to right, each link by the group operator
// of the item it starts from; an item that cannot change the outcome is not evaluated.
// Leaves `r` at the last item walked and `i` advanced by one per link followed. The walk
// ends at the list's length and at a link back to an item already walked.
template <typename Holds>
Q_ALWAYS_INLINE bool MBaseDecision::walkChain(MDecisionItem *&r, int &i, bool ok, Holds &holds)
{
    WalkedItems walked;
    walked.insert(r);
    for (MDecisionItem *g = r->GetGroupItem(); g && i < holds.count() && walked.insert(g);
         g = r->GetGroupItem()) {
        const MDecisionItem::DecLogicOptEnum op = r->GetGroupOpt();
        if ((op == MDecisionItem::OptAnd && ok) || (op == MDecisionItem::OptOr && !ok))
            ok = holds(g, i + 1);
        r = g;
        ++i;
    }
    return ok;
}

bool MBaseDecision::GetMultiValue(int count, QList<QVariant> &values)
{
    if (count < 1)
        return false;
    const MDataType::LookupBatch batch(data->DataType());
    int added = 0;
    for (MDecisionItem *item : qAsConst(items)) {
        if (added >= count)
            break;
        if (item && item->IsOk()) {
            values.append(item->GetValue());
            ++added;
        }
    }
    return true;
}

// Lists the item's definition unless a field of that name is listed already.
void MBaseDecision::listField(MDecisionItem *item)
{
    MDataFieldType *f = item->GetField();
    MDataType &type = data->DataType();
    if (f && !type.GetField(f->name))
        type.AddField(f);
}

// Empties the data type's field list. The items' definitions stay with their items; any
// other definition belongs to the data type and is deleted with it.
void MBaseDecision::unlistFields()
{
    QSet<const MDataFieldType *> itemFields;
    for (MDecisionItem *item : qAsConst(items)) {
        if (item)
            itemFields.insert(item->GetField());
    }
    MDataType &type = data->DataType();
    for (int i = type.FieldNum() - 1; i >= 0; --i)
        type.RemoveFieldByIndex(i, !itemFields.contains(type.FieldAt(i)));
}

MDataSet *MBaseDecision::RebuildDataSet()
{
    data->Clear();
    unlistFields();
    const MDataType::LookupBatch batch(data->DataType());
    for (MDecisionItem *item : qAsConst(items)) {
        if (item)
            listField(item);
    }
    return data;
}

void MBaseDecision::AddItem(MDecisionItem *item)
{
    if (!item)
        return;
    items.append(item);
    plan->itemsChanged();
    item->SetDecision(this);
    if (!isTemplate)
        listField(item);
}

MDecisionItem *MBaseDecision::AppendUnlisted(MDecisionItem *item)
{
    items.append(item);
    plan->itemsChanged();
    return item;
}

void MBaseDecision::RemoveItem(MDecisionItem *item, bool isdel)
{
    if (!item)
        return;
    // A deleted item must leave no entry behind, however often it was added.
    if (isdel)
        items.removeAll(item);
    else
        items.removeOne(item);
    plan->itemsChanged();
    if (MDataFieldType *f = item->GetField())
        data->DataType().RemoveField(f, false);
    if (!items.contains(item))
        unlinkFrom(item);
    if (isdel)
        delete item;
}

// Drops every pointer to an item that has left the list: the flash result and the links of
// the remaining items. Their group flags stay, so `UpdateGroupItems()` relinks them.
void MBaseDecision::unlinkFrom(const MDecisionItem *removed)
{
    if (flashItem == removed) {
        flash = false;
        flashItem = nullptr;
    }
    for (MDecisionItem *item : qAsConst(items)) {
        if (item && item->GetGroupItem() == removed) {
            const bool flagged = item->IsGroupItem();
            item->SetGroupItem(nullptr);
            item->SetIsGroupItem(flagged);
        }
    }
}

int MBaseDecision::GetId()
{
    return id;
}

void MBaseDecision::SetId(int newId)
{
    id = newId;
}

MDataSet *MBaseDecision::GetData()
{
    return data;
}

// Deletes each item once, also one that was added more than once. The list of fields is
// emptied first, in one pass, so that each item finds its definition no longer listed.
void MBaseDecision::deleteItems()
{
    unlistFields();
    const QSet<MDecisionItem *> doomed(items.cbegin(), items.cend());
    items.clear();
    plan->itemsChanged();
    flash = false;
    flashItem = nullptr;
    qDeleteAll(doomed);
}

void MBaseDecision::Clear()
{
    data->Clear();
    deleteItems();
    data->DataType().Clear();
}

void MBaseDecision::CopyTo(MBaseDecision *target)
{
    if (target && target != this)
        copyInto(target);
}

void MBaseDecision::copyInto(MBaseDecision *target) const
{
    target->id = id;
    target->name = name;
    target->isTemplate = isTemplate;
    target->flash = flash;
    data->DataType().CopyTo(&target->data->DataType(), false);
    const MDataType::LookupBatch batch(target->data->DataType());
    for (MDecisionItem *item : items) {
        if (!item)
            continue;
        MDecisionItem *clone = item->Clone();
        clone->SetDecision(target);
        target->AddItem(clone);
    }
    target->UpdateGroupItems();
}

MDataObject *MBaseDecision::firstRecord() const
{
    return data->DataAt(0);
}

// Record 0 for a reader: the existing one, or a new record on the data set's data type.
MDataObject *MBaseDecision::recordForRead()
{
    QVector<MDataObject *> &list = data->DataList();
    if (list.isEmpty())
        list.append(nullptr);
    if (!list.first())
        list.first() = new MDataObject(&data->DataType());
    return list.first();
}

void MBaseDecision::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    writeInt16(s, id);
    s << name;
    writeObjectList(s, version, items, maxUInt16Count);
    data->DataType().WriteData(version, stream, false);
    MDataObject *record = firstRecord();
    writeBool(s, record != nullptr);
    if (record)
        record->WriteData(version, stream);
}

void MBaseDecision::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    id = readUInt16(s);
    s >> name;
    Clear();
    const int n = readUInt16(s);
    for (int i = 0; i < n && moreToRead(s, i); ++i)
        NewItem()->ReadData(version, stream);
    RebuildDataSet();
    data->DataType().ReadData(version, stream, false);
    if (readBool(s))
        recordForRead()->ReadData(version, stream);
}

void MBaseDecision::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    QDomElement &e = *element;
    setAttrInt(e, QStringLiteral("Id"), id);
    e.setAttribute(QStringLiteral("Name"), name);
    MDataType &type = data->DataType();
    QDomElement typeElement = appendChildElement(e, type.TagName());
    type.WriteXml(&typeElement, false);
    if (MDataObject *record = firstRecord()) {
        QDomElement recordElement = appendChildElement(e, record->TagName());
        record->WriteXml(&recordElement);
    }
    QDomElement list = appendChildElement(e, itemsTag());
    for (MDecisionItem *item : qAsConst(items)) {
        if (!item)
            continue;
        QDomElement child = appendChildElement(list, item->TagName());
        item->WriteXml(&child);
    }
}

void MBaseDecision::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    Clear();
    const QDomElement list = e.firstChildElement(itemsTag());
    for (QDomElement child = list.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        NewItem()->ReadXml(&child);
    RebuildDataSet();
    id = attrInt(e, QStringLiteral("Id"));
    name = attrText(e, QStringLiteral("Name"));
    MDataType &type = data->DataType();
    QDomElement typeElement = e.firstChildElement(type.TagName());
    if (!typeElement.isNull())
        type.ReadXml(&typeElement, false);
    QDomElement recordElement = e.firstChildElement(QStringLiteral("DataObject"));
    if (!recordElement.isNull())
        recordForRead()->ReadXml(&recordElement);
}

MDecisionItem *MBaseDecision::DecisionAt(int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

int MBaseDecision::DecisionNum()
{
    return int(items.size());
}

bool MBaseDecision::IsFlash()
{
    return flash;
}

MDecisionItem *MBaseDecision::GetFlashItem()
{
    return flashItem;
}

bool MBaseDecision::IsTemplate()
{
    return isTemplate;
}

void MBaseDecision::SetTemplate(bool t)
{
    isTemplate = t;
}

QString MBaseDecision::GetName()
{
    return name;
}

void MBaseDecision::SetName(const QString &n)
{
    name = n;
}

void MBaseDecision::RebuildTemplateData(MDataSet *source)
{
    if (!isTemplate || !source)
        return;
    MDataType &sourceType = source->DataType();
    data->DataType().typeName = sourceType.typeName;
    const MDataFieldType *first = sourceType.FieldNum() < 1 ? nullptr : sourceType.FieldAt(0);
    if (!first)
        return;
    // A copy, since emptying the list may delete the source's field when it is our own.
    MDataFieldType pattern(*first);
    data->Clear();
    unlistFields();
    const MDataType::LookupBatch batch(data->DataType());
    for (MDecisionItem *item : qAsConst(items)) {
        if (item && item->GetField()) {
            pattern.CopyTo(item->GetField());
            listField(item);
        }
    }
}

void MBaseDecision::UpdateGroupItems()
{
    for (int i = 0; i + 1 < items.size(); ++i) {
        MDecisionItem *item = items.at(i);
        if (item && item->IsGroupItem())
            item->SetGroupItem(items.at(i + 1));
    }
}

void MBaseDecision::InterchangeField(const QString &from, const QString &to)
{
    for (MDecisionItem *item : qAsConst(items)) {
        MDataFieldType *f = item ? item->GetField() : nullptr;
        if (f && f->name == from)
            f->name = to;
    }
}
