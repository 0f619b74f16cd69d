#ifndef KELVORA_TESTS_DATAMODEL_SAMPLES_H
#define KELVORA_TESTS_DATAMODEL_SAMPLES_H

// Sample objects of the data model and their encodings, written out by hand.

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdatatype.h"
#include "streambytes.h"

#include <QDataStream>
#include <QDomDocument>
#include <functional>

namespace samples {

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
    return b.i8(1)
        .i16(3)
        .str(QStringLiteral("Mode"))
        .str(QStringLiteral("Betriebsart"))
        .str(QStringLiteral("0"))
        .nullStr()
        .str(QStringLiteral("Enum"))
        .varInt(7)
        .i16(4)
        .i16(4)
        .str(QStringLiteral("1"))
        .str(QStringLiteral("on"))
        .str(QStringLiteral("0"))
        .str(QStringLiteral("off"));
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
    return b.i8(0)
        .i16(0)
        .str(QStringLiteral("Level"))
        .str(QStringLiteral("Level"))
        .str(QStringLiteral(""))
        .nullStr()
        .str(QStringLiteral("String"))
        .varInt(5)
        .i16(0)
        .i16(0);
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

// Runs a writer on a stream of the given version and returns the bytes.
inline QByteArray written(int version, const std::function<void(QDataStream *)> &write)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(version);
    write(&s);
    return bytes;
}

// Runs a writer on a fresh element of the given tag and returns it.
inline QDomElement writtenXml(const QString &tag, const std::function<void(QDomElement *)> &write)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(tag);
    doc.appendChild(e);
    write(&e);
    return e;
}

} // namespace samples

#endif
