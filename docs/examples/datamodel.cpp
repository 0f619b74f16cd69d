// A data type with two fields, a data set of two records, its XML form and a copy read back.
#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <datamodel/mdatatype.h>

#include <QDomDocument>
#include <cstdio>

int main()
{
    MDataSet tanks;
    MDataType &type = tanks.DataType();
    type.typeName = QStringLiteral("Tank");
    auto *level = new MDataFieldType; // the data type owns its fields
    level->name = QStringLiteral("Level");
    level->valueTypeId = QVariant::Double;
    level->defaultValue = QStringLiteral("0");
    type.AddField(level);
    type.AddStringField(QStringLiteral("Mode"));

    // Writes grow the table: record 1 is created by the first write into it.
    MDataFieldValue v(42.5);
    tanks.SetFieldValue(v, QStringLiteral("Level"), 0);
    v = MDataFieldValue(QStringLiteral("auto"));
    tanks.SetFieldValue(v, QStringLiteral("Mode"), 0);
    v = MDataFieldValue(97.0);
    tanks.SetFieldValue(v, QStringLiteral("Level"), 1);

    // Record 1 has no Mode value: reading it gives the field's default (empty here).
    std::printf("records: %d, record 1 mode: '%s'\n", tanks.DataNum(),
                qPrintable(tanks.GetFieldValue(QStringLiteral("Mode"), 1).value.toString()));

    // Each record persists positionally: one FieldValue child per value.
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("DataObject"));
    doc.appendChild(element);
    tanks.DataAt(0)->WriteXml(&element);
    std::printf("%s", qPrintable(doc.toString()));

    MDataObject copy(&type); // bound to the type, which it does not own
    copy.ReadXml(&element);
    std::printf("read back: Level %s, Mode %s\n", qPrintable(copy.FieldAt(0).value.toString()),
                qPrintable(copy.FieldAt(1).value.toString()));
    return 0;
}
