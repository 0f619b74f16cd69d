/*
 * Describes one data field and carries it to and from a binary stream and an XML element. Its
 * enumeration is kept in one flat string list that alternates value and description, so entry i
 * sits at positions 2*i and 2*i+1, and the accessors and both writers count in whole pairs. The
 * stream form has no field names, so the reader must take the fields in exactly the order the
 * writer puts them; the XML form finds them by attribute name.
 */
#include "datamodel/mdatafieldtype.h"

#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

MDataFieldType::MDataFieldType() : valueTypeId(0), isKey(false), size(0) {}

MDataFieldType::~MDataFieldType() = default;

// Entry index of the first entry with this value, or -1. Only whole pairs count, so a
// dangling value at the end of the list is never matched.
int MDataFieldType::enumIndexOf(const QString &value) const
{
    const int n = int(enumList.size()) / 2;
    for (int i = 0; i < n; ++i) {
        if (enumList.at(2 * i) == value)
            return i;
    }
    return -1;
}

// Duplicates are not checked: a repeated value is appended, but lookups keep finding the earlier
// entry. The description may be empty; an empty value is ignored.
void MDataFieldType::AddEnum(const QString &value, const QString &desc)
{
    if (value.isEmpty())
        return;
    enumList.append(value);
    enumList.append(desc);
}

void MDataFieldType::RemoveEnum(const QString &value)
{
    // Only the first match goes, so a later duplicate then becomes the one found. With "1", "On",
    // "2", "Off", removing "2" gives i = 1 and drops the two strings from position 2.
    const int i = enumIndexOf(value);
    if (i >= 0)
        enumList.remove(2 * i, 2);
}

bool MDataFieldType::GetEnum(QString &value, QString &desc, int index)
{
    // On a bad index both output arguments keep what the caller had in them.
    if (index < 0 || index >= EnumNum())
        return false;
    value = enumList.at(2 * index);
    desc = enumList.at(2 * index + 1);
    return true;
}

int MDataFieldType::EnumNum()
{
    return int(enumList.size()) / 2;
}

QString MDataFieldType::GetEnumDescByValue(const QString &value)
{
    const int i = enumIndexOf(value);
    // An unknown value gives a null string, which isEmpty() cannot tell from an entry with an
    // empty description.
    return i >= 0 ? enumList.at(2 * i + 1) : QString();
}

void MDataFieldType::CopyTo(MDataFieldType *f)
{
    if (f && f != this)
        *f = *this;
}

QString MDataFieldType::TagName()
{
    return QStringLiteral("DataFieldType");
}

void MDataFieldType::WriteData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    writeBool(s, isKey);
    writeInt16(s, valueTypeId);
    s << name << alias << defaultValue << peerTableName << typeName;
    writeVariant(s, typeId);
    writeInt16(s, size);
    // Only whole entries are written, and no more than the 16-bit count can announce.
    const int n = countThatFits(EnumNum() * 2, maxInt16Count - 1);
    // The count is of strings, not entries: three entries are announced as 6.
    writeInt16(s, n);
    for (int i = 0; i < n; ++i)
        s << enumList.at(i);
}

void MDataFieldType::ReadData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    isKey = readBool(s);
    valueTypeId = readInt16(s);
    s >> name >> alias >> defaultValue >> peerTableName >> typeName;
    typeId = readVariant(s);
    size = readInt16(s);
    const int n = readInt16(s);
    enumList.clear();
    // A zero or negative count leaves the list empty. Strings are appended directly, not through
    // AddEnum, so an empty value keeps its place and the pairs after it stay aligned.
    for (int i = 0; i < n && moreToRead(s, i); ++i) {
        QString text;
        s >> text;
        enumList.append(text);
    }
    // A dangling value without its description is dropped: the list holds pairs only.
    if (enumList.size() % 2 != 0)
        enumList.removeLast();
}

void MDataFieldType::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    QDomElement &e = *element;
    setAttrInt(e, QStringLiteral("Key"), isKey);
    e.setAttribute(QStringLiteral("Name"), name);
    e.setAttribute(QStringLiteral("Alias"), alias);
    e.setAttribute(QStringLiteral("DefaultValue"), defaultValue);
    e.setAttribute(QStringLiteral("PeerTableName"), peerTableName);
    e.setAttribute(QStringLiteral("TypeName"), typeName);
    setAttrVariant(e, QStringLiteral("TypeID"), QStringLiteral("TypeIDType"), typeId);
    setAttrInt(e, QStringLiteral("ValueTypeID"), valueTypeId);
    setAttrInt(e, QStringLiteral("Size"), size);
    // Created even when there are no entries.
    QDomElement list = appendChildElement(e, QStringLiteral("EnumList"));
    const int n = EnumNum();
    for (int i = 0; i < n; ++i) {
        QDomElement entry = appendChildElement(list, QStringLiteral("Enum"));
        entry.setAttribute(QStringLiteral("Value"), enumList.at(2 * i));
        entry.setAttribute(QStringLiteral("Desc"), enumList.at(2 * i + 1));
    }
}

void MDataFieldType::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    isKey = attrBool(e, QStringLiteral("Key"));
    name = attrText(e, QStringLiteral("Name"));
    alias = attrText(e, QStringLiteral("Alias"));
    defaultValue = attrText(e, QStringLiteral("DefaultValue"));
    peerTableName = attrText(e, QStringLiteral("PeerTableName"));
    typeName = attrText(e, QStringLiteral("TypeName"));
    typeId = attrVariant(e, QStringLiteral("TypeID"), QStringLiteral("TypeIDType"));
    valueTypeId = attrInt(e, QStringLiteral("ValueTypeID"));
    size = attrInt(e, QStringLiteral("Size"));
    enumList.clear();
    // Without an EnumList child this is a null element, the loop does not run and the list stays
    // empty. Child elements count as entries whatever their tag, and AddEnum drops those with an
    // empty Value.
    const QDomElement list = e.namedItem(QStringLiteral("EnumList")).toElement();
    for (QDomElement entry = list.firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement())
        AddEnum(attrText(entry, QStringLiteral("Value")), attrText(entry, QStringLiteral("Desc")));
}
