#include "datamodel/mdatatype.h"

#include "datamodel/mdatafieldtype.h"
#include "internal/persist_p.h"
#include "internal/prefetch_p.h"
#include "internal/qtcompat_p.h"

#include <QDataStream>
#include <QDomElement>
#include <QHash>
#include <algorithm>

using namespace kelvora::internal;

// The index of the field list. Each entry keeps the pointer that was listed and a copy of
// its name: the copy shares the name's text, so that text cannot change in place while the
// copy lives, and any assignment or edit of the field's name leaves it with other text data,
// whose address no longer matches the copy's. Equal addresses thus mean equal names. The
// hashes give the first position of each name and pointer; null entries are in neither.
struct MDataType::NameIndex
{
    struct Entry
    {
        const MDataFieldType *field;
        QString name;
    };

    void append(const MDataFieldType *f)
    {
        const int position = int(entries.size());
        entries.append({f, f ? f->name : QString()});
        ++revision;
        if (!f)
            return;
        if (firstByName.contains(f->name))
            namesDistinct = false;
        else
            firstByName.insert(f->name, position);
        if (!firstByPointer.contains(f))
            firstByPointer.insert(f, position);
    }

    void clear()
    {
        entries.clear();
        firstByName.clear();
        firstByPointer.clear();
        built = true;
        namesDistinct = true;
        hint = 0;
        ++revision;
    }

    QVector<Entry> entries;
    QHash<QString, int> firstByName;
    QHash<const MDataFieldType *, int> firstByPointer;
    // False once an operation of the data type left the index behind the list.
    bool built = true;
    // True while no name is listed twice (null entries aside).
    bool namesDistinct = true;
    // The position after the last one a name lookup found.
    int hint = 0;
    int batches = 0;
    // Counts the changes of the index: each entry appended and each time it was emptied.
    quint64 revision = 0;
};

MDataType::MDataType() : QObject(nullptr), objSize(0), keyField(nullptr), index(new NameIndex) {}

MDataType::~MDataType()
{
    ClearFields();
}

MDataType::LookupBatch::LookupBatch(MDataType &type) : type(type)
{
    if (!type.indexInStep() || !type.entriesIntact(int(type.fieldList.size())))
        type.rebuildIndex();
    ++type.index->batches;
}

MDataType::LookupBatch::~LookupBatch()
{
    --type.index->batches;
}

quint64 MDataType::LookupBatch::Revision() const
{
    return type.index->revision;
}

// Whether entry `position` of the list is still the field, with the same name, that the
// index saw there. Inline: a batch checks every entry with it.
Q_ALWAYS_INLINE bool MDataType::entryIntact(int position) const
{
    const NameIndex::Entry &seen = index->entries.at(position);
    const MDataFieldType *f = fieldList.at(position);
    return f == seen.field && (!f || sameText(f->name, seen.name));
}

// Whether the first `count` entries of the list are as the index saw them: the loop of
// entryIntact() over the arrays themselves, as a batch runs it on every entry.
bool MDataType::entriesIntact(int count) const
{
    const NameIndex::Entry *seen = index->entries.constData();
    MDataFieldType *const *fields = fieldList.constData();
    const auto intact = [fields, seen](int i) {
        const MDataFieldType *f = fields[i];
        return f == seen[i].field && (!f || sameText(f->name, seen[i].name));
    };
    // A long list reads the fields ahead; a short one stays in the cache.
    const int readAhead = prefetchEnd(count);
    int i = 0;
    for (; i < readAhead; ++i) {
        if (const MDataFieldType *ahead = fields[i + prefetchDistance])
            prefetchMember(ahead->name);
        if (!intact(i))
            return false;
    }
    for (; i < count; ++i) {
        if (!intact(i))
            return false;
    }
    return true;
}

bool MDataType::indexInStep() const
{
    return index->built && index->entries.size() == fieldList.size();
}

void MDataType::rebuildIndex()
{
    index->clear();
    index->entries.reserve(fieldList.size());
    for (const MDataFieldType *f : qAsConst(fieldList))
        index->append(f);
}

// The position that `find` gives from the index, once the entries that the answer depends
// on are known to be unchanged: those up to the position found, or all of them for a miss.
// Inside a batch, whose opening checked them all, only the entry found is checked again.
template <typename Find> int MDataType::checkedLookup(Find find)
{
    if (!indexInStep())
        rebuildIndex();
    const int found = find(*index);
    const bool intact = index->batches > 0
                            ? found < 0 || entryIntact(found)
                            : entriesIntact(found < 0 ? int(fieldList.size()) : found + 1);
    if (intact)
        return found;
    rebuildIndex();
    return find(*index);
}

int MDataType::indexOfName(const QString &nam)
{
    const int hinted = hintedPosition(nam);
    if (hinted >= 0)
        return hinted;
    const int found =
        checkedLookup([&nam](const NameIndex &x) { return x.firstByName.value(nam, -1); });
    index->hint = found + 1;
    return found;
}

// A walk that looks fields up in list order (a decision's selection, a header binding) asks
// for the field after the one found last. Inside a batch, when no name is listed twice, that
// entry, unchanged since the index saw it and of the name asked for, is the only one of that
// name: the answer, without a hash lookup. -1 when the hint does not answer.
int MDataType::hintedPosition(const QString &nam)
{
    const int at = index->hint;
    if (index->batches == 0 || !index->namesDistinct || !indexInStep() || at >= fieldList.size())
        return -1;
    const MDataFieldType *f = fieldList.at(at);
    if (!f || !entryIntact(at) || f->name != nam)
        return -1;
    index->hint = at + 1;
    return at;
}

int MDataType::indexOfPointer(const MDataFieldType *t)
{
    return checkedLookup([t](const NameIndex &x) { return x.firstByPointer.value(t, -1); });
}

int MDataType::FieldIndex(const QString &nam)
{
    return indexOfName(nam);
}

int MDataType::FieldIndex(MDataFieldType *t)
{
    return t ? indexOfPointer(t) : -1;
}

MDataFieldType *MDataType::GetField(const QString &nam)
{
    return FieldAt(indexOfName(nam));
}

MDataFieldType *MDataType::GetFieldByIndex(int index)
{
    return FieldAt(index);
}

MDataFieldType *MDataType::FieldAt(int index)
{
    return index >= 0 && index < fieldList.size() ? fieldList.at(index) : nullptr;
}

int MDataType::FieldNum()
{
    return int(fieldList.size());
}

MDataFieldType *MDataType::GetKeyField()
{
    return keyField;
}

QVector<MDataFieldType *> &MDataType::GetFieldList()
{
    return fieldList;
}

// Takes entry `position` out of the list. When it was the key field, the key passes to the
// first remaining field with its key flag set, so the pointer never outlives its field.
void MDataType::detachAt(int position, bool isdel)
{
    MDataFieldType *f = fieldList.takeAt(position);
    index->built = false;
    ++index->revision;
    if (f && f == keyField)
        resetKeyField();
    if (isdel)
        delete f;
}

void MDataType::resetKeyField()
{
    const auto it = std::find_if(fieldList.cbegin(), fieldList.cend(),
                                 [](const MDataFieldType *f) { return f && f->isKey; });
    keyField = it != fieldList.cend() ? *it : nullptr;
}

bool MDataType::RemoveField(const QString &nam, bool isdel)
{
    return RemoveFieldByIndex(indexOfName(nam), isdel);
}

bool MDataType::RemoveField(MDataFieldType *t, bool isdel)
{
    return RemoveFieldByIndex(FieldIndex(t), isdel);
}

bool MDataType::RemoveFieldByIndex(int index, bool isdel)
{
    if (index < 0 || index >= fieldList.size())
        return false;
    detachAt(index, isdel);
    return true;
}

void MDataType::AddField(MDataFieldType *f)
{
    // A field already in the list would be owned, and deleted, twice.
    if (!f || indexOfPointer(f) >= 0)
        return;
    adopt(f);
}

// Appends a field known not to be in the list (a new one) and takes ownership.
void MDataType::adopt(MDataFieldType *f)
{
    const bool inStep = indexInStep();
    fieldList.append(f);
    if (inStep)
        index->append(f);
    else
        index->built = false;
    ++index->revision;
    if (f->isKey && !keyField)
        keyField = f;
}

MDataFieldType *MDataType::AddStringField(const QString &nam)
{
    if (MDataFieldType *existing = GetField(nam))
        return existing;
    auto *f = new MDataFieldType;
    f->name = nam;
    f->alias = nam;
    f->typeName = QStringLiteral("String");
    f->typeId = QVariant(5);
    f->defaultValue = QLatin1String("");
    adopt(f);
    return f;
}

void MDataType::ClearFields()
{
    qDeleteAll(fieldList);
    fieldList.clear();
    index->clear();
    keyField = nullptr;
}

void MDataType::Clear()
{
    ClearFields();
    typeId = QVariant();
    typeName.clear();
    typeAlias.clear();
}

void MDataType::CopyTo(MDataType *t, bool deep)
{
    if (!t || t == this)
        return;
    t->typeName = typeName;
    t->typeAlias = typeAlias;
    t->typeId = typeId;
    t->objSize = objSize;
    if (!deep)
        return;
    t->ClearFields();
    for (MDataFieldType *f : qAsConst(fieldList)) {
        if (f)
            t->adopt(new MDataFieldType(*f));
    }
}

QString MDataType::TagName()
{
    return QStringLiteral("DataType");
}

void MDataType::WriteData(int version, QDataStream *stream, bool deep)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    writeVariant(s, typeId);
    s << typeName << typeAlias;
    if (!deep)
        return;
    writeInt16(s, objSize);
    writeObjectList(s, version, fieldList, maxInt16Count);
}

void MDataType::ReadData(int version, QDataStream *stream, bool deep)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    typeId = readVariant(s);
    s >> typeName >> typeAlias;
    if (!deep)
        return;
    ClearFields();
    objSize = readInt16(s);
    const int n = readInt16(s);
    for (int i = 0; i < n && moreToRead(s, i); ++i) {
        auto *f = new MDataFieldType;
        f->ReadData(version, stream);
        adopt(f);
    }
}

void MDataType::WriteXml(QDomElement *element, bool deep)
{
    if (!element)
        return;
    QDomElement &e = *element;
    e.setAttribute(QStringLiteral("TypeName"), typeName);
    e.setAttribute(QStringLiteral("TypeAlias"), typeAlias);
    setAttrVariant(e, QStringLiteral("TypeID"), QStringLiteral("TypeIDType"), typeId);
    setAttrInt(e, QStringLiteral("ObjSize"), objSize);
    e.setTagName(TagName());
    if (!deep)
        return;
    for (MDataFieldType *f : qAsConst(fieldList)) {
        if (!f)
            continue;
        QDomElement child = appendChildElement(e, f->TagName());
        f->WriteXml(&child);
    }
}

void MDataType::ReadXml(QDomElement *element, bool deep)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    typeName = attrText(e, QStringLiteral("TypeName"));
    typeAlias = attrText(e, QStringLiteral("TypeAlias"));
    typeId = attrVariant(e, QStringLiteral("TypeID"), QStringLiteral("TypeIDType"));
    objSize = attrInt(e, QStringLiteral("ObjSize"));
    if (!deep)
        return;
    ClearFields();
    const QString tag = QStringLiteral("DataFieldType");
    for (QDomElement child = e.firstChildElement(tag); !child.isNull();
         child = child.nextSiblingElement(tag)) {
        auto *f = new MDataFieldType;
        f->ReadXml(&child);
        adopt(f);
    }
}
