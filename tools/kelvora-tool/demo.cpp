// demo: builds a small table, writes it as XML, reads that XML back and writes it again.
#include "commandline.h"
#include "commands.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "datamodel/mxmldocument.h"

#include <QDomDocument>
#include <cstdio>

namespace {

// Runs a round trip through XML: a table is built in memory, turned into bytes, loaded into a
// second data set and turned into bytes again. Both passes use tableToXml, so a mismatch points to
// something tableFromXml did not restore. The first XML and the verdict go to standard output, and
// the exit code is 0 when the two byte arrays match and 1 when they differ.
const char usage[] = "usage: kelvora-tool demo\n"
                     "Builds a data set, writes it as XML, reads that back and writes it again.\n";

void buildTankTable(MDataSet &set)
{
    // The fields are added before any row is filled, because the rows address them by the names
    // given here.
    MDataType &type = set.DataType();
    type.typeName = QStringLiteral("Tank");
    type.typeAlias = QStringLiteral("Tank readings");
    type.typeId = QVariant(1);
    type.AddStringField(QStringLiteral("Name"));
    auto *level = new MDataFieldType;
    level->name = QStringLiteral("Level");
    level->alias = QStringLiteral("Level (m)");
    level->typeName = QStringLiteral("Double");
    level->typeId = QVariant(int(QMetaType::Double));
    level->defaultValue = QStringLiteral("0");
    type.AddField(level);
    auto *mode = new MDataFieldType;
    mode->name = QStringLiteral("Mode");
    mode->typeName = QStringLiteral("Enum");
    mode->typeId = QVariant(int(QMetaType::Int));
    // The keys are the texts of the integers stored in the rows: T-101 has mode 1, which is
    // "automatic", and T-102 has mode 0, which is "manual".
    mode->AddEnum(QStringLiteral("0"), QStringLiteral("manual"));
    mode->AddEnum(QStringLiteral("1"), QStringLiteral("automatic"));
    type.AddField(mode);

    const struct
    {
        const char *name;
        double level;
        int mode;
    } rows[] = {{"T-101", 3.25, 1}, {"T-102", 0.8, 0}};
    for (int r = 0; r < 2; ++r) {
        MDataFieldValue v(QVariant(QString::fromLatin1(rows[r].name)));
        set.SetFieldValue(v, QStringLiteral("Name"), r);
        v = MDataFieldValue(QVariant(rows[r].level));
        set.SetFieldValue(v, QStringLiteral("Level"), r);
        v = MDataFieldValue(QVariant(rows[r].mode));
        set.SetFieldValue(v, QStringLiteral("Mode"), r);
        // The record at r is there because the SetFieldValue calls above were given that row. Ids
        // start at 1, so T-101 gets 1 and T-102 gets 2.
        set.DataAt(r)->objId = QVariant(r + 1);
    }
}

// A table as XML: a "DataSet" element holding the deep data type and one element per record.
QByteArray tableToXml(const CommandLine &line, MDataSet &set)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("DataSet"));
    doc.appendChild(root);
    QDomElement type = doc.createElement(QStringLiteral("DataType"));
    root.appendChild(type);
    set.DataType().WriteXml(&type, true);
    for (int i = 0; i < set.DataNum(); ++i) {
        MDataObject *record = set.DataAt(i);
        // A null entry gets no element, so the XML can hold fewer records than DataNum() reports.
        if (!record)
            continue;
        QDomElement e = doc.createElement(record->TagName());
        root.appendChild(e);
        record->WriteXml(&e);
    }
    QByteArray xml;
    QString error;
    if (!MXmlDocument::Save(doc, &xml, &error, 2))
        line.fail(error);
    return xml;
}

// Returns false, with error set and the data set untouched, when the bytes do not load as XML.
bool tableFromXml(const QByteArray &xml, MDataSet &set, QString &error)
{
    QDomDocument doc;
    if (!MXmlDocument::Load(xml, &doc, &error))
        return false;
    QDomElement root = doc.documentElement();
    QDomElement type = root.firstChildElement(QStringLiteral("DataType"));
    // The type comes before the records, since each record below is constructed with a pointer to
    // it.
    set.DataType().ReadXml(&type, true);
    set.Clear();
    // The writer takes this name from record->TagName(); the two have to agree or no record is
    // found again.
    for (QDomElement e = root.firstChildElement(QStringLiteral("DataObject")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("DataObject"))) {
        auto *record = new MDataObject(&set.DataType());
        record->ReadXml(&e);
        set.DataList().append(record);
    }
    return true;
}

} // namespace

int runDemo(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool demo"), usage);
    if (!line.parse(args))
        return line.exitCode();
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("unexpected argument '%1'")
                                   .arg(line.positionalArguments().constFirst()));
    MDataSet table;
    buildTankTable(table);
    // Attributes are written in the order of their names: the same table gives the same bytes
    // in every run.
    const QByteArray first = tableToXml(line, table);
    std::fwrite(first.constData(), 1, size_t(first.size()), stdout);

    MDataSet readBack;
    QString error;
    if (!tableFromXml(first, readBack, error)) {
        return line.fail(QStringLiteral("the written XML does not load: %1").arg(error));
    }
    const QByteArray second = tableToXml(line, readBack);
    // Comparing bytes also catches a change in the order of fields or records, not just in their
    // values.
    const bool same = first == second;
    std::printf("read back and written again: %s\n", same ? "identical" : "DIFFERENT");
    return same ? 0 : 1;
}
