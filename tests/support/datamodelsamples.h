#ifndef KELVORA_TESTS_DATAMODELSAMPLES_H
#define KELVORA_TESTS_DATAMODELSAMPLES_H

// Sample objects of the data model and their encodings, written out by hand; shared by the
// tests and the corpus generator.

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdatatype.h"
#include "streambytes.h"

#include <QList>
#include <QPair>
#include <QString>

namespace samples {

// The stored form of a field definition, as MDataFieldType::WriteData writes it.
struct FieldBytes
{
    bool key;
    int valueTypeId;
    QString name;
    QString alias;
    QString defaultValue;
    QString peerTableName; // a null string unless set
    QString typeName;
    int typeId;
    int size;
    QList<QPair<QString, QString>> enums; // value, then description
};

inline testsupport::StreamBytes &fieldBytes(testsupport::StreamBytes &b, const FieldBytes &f)
{
    b.i8(f.key ? 1 : 0)
        .i16(f.valueTypeId)
        .str(f.name)
        .str(f.alias)
        .str(f.defaultValue)
        .str(f.peerTableName)
        .str(f.typeName)
        .varInt(f.typeId)
        .i16(f.size)
        .i16(int(f.enums.size() * 2)); // the count of texts: a value and a description an entry
    for (const auto &e : f.enums)
        b.str(e.first).str(e.second);
    return b;
}

// A key field with an enumeration of two entries; its peer table name is a null string.
inline void fillModeField(MDataFieldType &f)
{
    f.isKey = true;
    f.valueTypeId = 3;
    f.name = QStringLiteral("Mode");
    f.alias = QStringLiteral("Betriebsart");
    f.defaultValue = QStringLiteral("0");
    f.typeName = QStringLiteral("Enum");
    f.typeId = QVariant(7);
    f.size = 4;
    f.AddEnum(QStringLiteral("1"), QStringLiteral("on"));
    f.AddEnum(QStringLiteral("0"), QStringLiteral("off"));
}

inline testsupport::StreamBytes &modeFieldBytes(testsupport::StreamBytes &b)
{
    return fieldBytes(b, {true,
                          3,
                          QStringLiteral("Mode"),
                          QStringLiteral("Betriebsart"),
                          QStringLiteral("0"),
                          QString(),
                          QStringLiteral("Enum"),
                          7,
                          4,
                          {{QStringLiteral("1"), QStringLiteral("on")},
                           {QStringLiteral("0"), QStringLiteral("off")}}});
}

inline const char *modeFieldXml = R"(
<DataFieldType Key="1" Name="Mode" Alias="Betriebsart" DefaultValue="0" PeerTableName=""
               TypeName="Enum" TypeID="7" TypeIDType="2" ValueTypeID="3" Size="4">
  <EnumList><Enum Value="1" Desc="on"/><Enum Value="0" Desc="off"/></EnumList>
</DataFieldType>)";

// A data type "Tank" with the mode field and a string field "Level".
inline void fillTankType(MDataType &t)
{
    t.typeName = QStringLiteral("Tank");
    t.typeAlias = QStringLiteral("Tank table");
    t.typeId = QVariant(42);
    t.objSize = 40000;
    auto *mode = new MDataFieldType;
    fillModeField(*mode);
    t.AddField(mode);
    t.AddStringField(QStringLiteral("Level"));
}

inline testsupport::StreamBytes &levelFieldBytes(testsupport::StreamBytes &b)
{
    return fieldBytes(b, {false,
                          0,
                          QStringLiteral("Level"),
                          QStringLiteral("Level"),
                          QStringLiteral(""),
                          QString(),
                          QStringLiteral("String"),
                          5,
                          0,
                          {}});
}

inline testsupport::StreamBytes &tankHeaderBytes(testsupport::StreamBytes &b)
{
    return b.varInt(42).str(QStringLiteral("Tank")).str(QStringLiteral("Tank table"));
}

inline testsupport::StreamBytes &tankDeepBytes(testsupport::StreamBytes &b)
{
    tankHeaderBytes(b).i16(40000).i16(2);
    modeFieldBytes(b);
    return levelFieldBytes(b);
}

inline const char *tankDeepXml = R"(
<DataType TypeName="Tank" TypeAlias="Tank table" TypeID="42" TypeIDType="2" ObjSize="40000">
  <DataFieldType Key="1" Name="Mode" Alias="Betriebsart" DefaultValue="0" PeerTableName=""
                 TypeName="Enum" TypeID="7" TypeIDType="2" ValueTypeID="3" Size="4">
    <EnumList><Enum Value="1" Desc="on"/><Enum Value="0" Desc="off"/></EnumList>
  </DataFieldType>
  <DataFieldType Key="0" Name="Level" Alias="Level" DefaultValue="" PeerTableName=""
                 TypeName="String" TypeID="5" TypeIDType="2" ValueTypeID="0" Size="0">
    <EnumList/>
  </DataFieldType>
</DataType>)";

// A record with a 64-bit identifier and values of five kinds, one of them invalid.
inline void fillRecord(MDataObject &o)
{
    o.objId = QVariant(qlonglong(9000000000LL));
    o.AddData(MDataFieldValue(QVariant(12)), -1);
    o.AddData(MDataFieldValue(QVariant(QStringLiteral("abc"))), -1);
    o.AddData(MDataFieldValue(QVariant(2.5)), -1);
    o.AddData(MDataFieldValue(QVariant()), -1);
    o.AddData(MDataFieldValue(QVariant(true)), -1);
}

inline testsupport::StreamBytes &recordBytes(testsupport::StreamBytes &b)
{
    return b.varLongLong(9000000000LL)
        .i16(5)
        .varInt(12)
        .varString(QStringLiteral("abc"))
        .varDouble(2.5)
        .varInvalid()
        .varBool(true);
}

inline const char *recordXml = R"(
<DataObject objId="9000000000" Type="4">
  <FieldValue Value="12" Type="2"/>
  <FieldValue Value="abc" Type="10"/>
  <FieldValue Value="2.5" Type="6"/>
  <FieldValue Value="" Type="0"/>
  <FieldValue Value="true" Type="1"/>
</DataObject>)";

} // namespace samples

#endif
