/*
 * Holds one record's values in a vector and moves them to and from a binary stream or XML element.
 * A value is tied to its field by position alone, so the order of the list is what both formats
 * preserve. Readers empty the record first and then append values in the order they were written.
 * Only the identifier and each `value` are persisted, so the change flags are false after a read.
 */
#include "datamodel/mdataobject.h"

#include "datamodel/mdatatype.h"
#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>
#include <algorithm>

using namespace kelvora::internal;

MDataObject::MDataObject(MDataType *t) : dataType(t) {}

MDataObject::~MDataObject()
{
    Clear();
}

MDataType *MDataObject::DataType()
{
    return dataType;
}

QVector<MDataFieldValue> &MDataObject::GetFieldList()
{
    return valueList;
}

int MDataObject::FieldNum()
{
    // With a data type this can differ from the size of `valueList`, so it is no bound for
    // indexing the values.
    return dataType ? dataType->FieldNum() : int(valueList.size());
}

MDataFieldValue &MDataObject::FieldAt(int index)
{
    if (valueList.isEmpty())
        valueList.append(MDataFieldValue());
    // The append above keeps the upper bound from being -1. With three values, index 7 gives entry
    // 2 and index -3 gives entry 0.
    return valueList[qBound(0, index, valueList.size() - 1)];
}

bool MDataObject::IsChanged()
{
    return std::any_of(valueList.cbegin(), valueList.cend(),
                       [](const MDataFieldValue &v) { return v.changed; });
}

void MDataObject::AddData(MDataFieldValue v, int index)
{
    // Inserting shifts every later value to the next field's position; the data type is not
    // adjusted.
    if (index < 0 || index > valueList.size())
        valueList.append(std::move(v));
    else
        valueList.insert(index, std::move(v));
}

void MDataObject::RemoveData(int index)
{
    if (index >= 0 && index < valueList.size())
        valueList.remove(index);
}

void MDataObject::Clear()
{
    objId = QVariant();
    valueList.clear();
}

QString MDataObject::TagName()
{
    return QStringLiteral("DataObject");
}

void MDataObject::WriteData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    writeVariant(s, objId);
    // The same capped count is written and bounds the loop, so the count always matches the values
    // that follow.
    const int n = countThatFits(int(valueList.size()), maxUInt16Count);
    writeInt16(s, n);
    for (int i = 0; i < n; ++i)
        writeVariant(s, valueList.at(i).value);
}

void MDataObject::ReadData(int, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    Clear();
    objId = readVariant(s);
    const int n = readUInt16(s);
    // The loop can end before `n` values, leaving a shorter record.
    for (int i = 0; i < n && moreToRead(s, i); ++i)
        valueList.append(MDataFieldValue(readVariant(s)));
}

void MDataObject::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    QDomElement &e = *element;
    setAttrVariant(e, QStringLiteral("objId"), QStringLiteral("Type"), objId);
    for (const MDataFieldValue &v : qAsConst(valueList)) {
        QDomElement child = appendChildElement(e, QStringLiteral("FieldValue"));
        setAttrVariant(child, QStringLiteral("Value"), QStringLiteral("Type"), v.value);
    }
}

void MDataObject::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    Clear();
    objId = attrVariant(e, QStringLiteral("objId"), QStringLiteral("Type"));
    const QString tag = QStringLiteral("FieldValue");
    for (QDomElement child = e.firstChildElement(tag); !child.isNull();
         child = child.nextSiblingElement(tag))
        valueList.append(
            MDataFieldValue(attrVariant(child, QStringLiteral("Value"), QStringLiteral("Type"))));
}
