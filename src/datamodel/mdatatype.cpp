#include "mdatatype.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/persist_p.h"

#include <QDataStream>
#include <QDomElement>
#include <algorithm>

using namespace kelvora::persist;

MDataType::MDataType() : QObject(nullptr), objSize(0), keyField(nullptr) {}

MDataType::~MDataType()
{
    ClearFields();
}

// Name lookups run for every item of every decision evaluation: the comparison is exact, as
// QString's, but inline, and shared text compares without reading it.
static bool sameName(const QString &a, const QString &b)
{
    const int n = a.size();
    if (n != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    if (x == y)
        return true;
    for (int i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

int MDataType::indexOfName(const QString &nam) const
{
    for (int i = 0; i < fieldList.size(); ++i) {
        const MDataFieldType *f = fieldList.at(i);
        if (f && sameName(f->name, nam))
            return i;
    }
    return -1;
}

int MDataType::FieldIndex(const QString &nam)
{
    return indexOfName(nam);
}

int MDataType::FieldIndex(MDataFieldType *t)
{
    return t ? fieldList.indexOf(t) : -1;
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
    return fieldList.size();
}

MDataFieldType *MDataType::GetKeyField()
{
    return keyField;
}

QVector<MDataFieldType *> &MDataType::GetFieldList()
{
    return fieldList;
}

// Takes entry `index` out of the list. When it was the key field, the key passes to the
// first remaining field with its key flag set, so the pointer never outlives its field.
void MDataType::detachAt(int index, bool isdel)
{
    MDataFieldType *f = fieldList.takeAt(index);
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
    if (!f || fieldList.contains(f))
        return;
    adopt(f);
}

// Appends a field known not to be in the list (a new one) and takes ownership.
void MDataType::adopt(MDataFieldType *f)
{
    fieldList.append(f);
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
    s << typeId << typeName << typeAlias;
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
    for (int i = 0; i < n; ++i) {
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
