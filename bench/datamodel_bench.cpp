// Data set persistence against bare Qt loops doing the same work: records of 8 mixed
// fields written to and read from a stream, and to and from XML elements; and loading XML
// through the library's loader against QDomDocument::setContent.
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "datamodel/mxmldocument.h"

#include "internal/qtcompat_p.h"

#include <QDataStream>
#include <QDomDocument>
#include <QIODevice>
#include <benchmark/benchmark.h>

namespace {

// Compares round trips through MDataObject with hand-written Qt loops over the same values, and
// MXmlDocument::Load with QDomDocument. The tables are built once, before the timed loop; each
// iteration then writes all records and reads them back into a fresh container, so a result covers
// both directions. The XML pair works on a DOM tree in memory and never turns it into text;
// parsing text is measured by the two load benchmarks alone.
constexpr int fieldCount = 8;

// The field number modulo 4 picks the type, so eight fields hold two each of int, double, text and
// bool. Record 3 gives 21, 1.75, "tag-3" and true in fields 0 to 3, then 25, 5.75, "tag-3" and
// false.
QVariant sampleValue(int record, int field)
{
    switch (field % 4) {
    case 0:
        return QVariant(record * 7 + field);
    case 1:
        return QVariant(record * 0.25 + field);
    case 2:
        return QVariant(QStringLiteral("tag-%1").arg(record));
    default:
        return QVariant((record + field) % 2 == 0);
    }
}

// Every field is declared as a string field, yet the values keep their own variant types. The
// fields are declared before the first record is made on the set's data type.
void fillTable(MDataSet &set, int records)
{
    for (int f = 0; f < fieldCount; ++f)
        set.DataType().AddStringField(QStringLiteral("F%1").arg(f));
    for (int r = 0; r < records; ++r) {
        auto *record = new MDataObject(&set.DataType());
        record->objId = QVariant(r);
        for (int f = 0; f < fieldCount; ++f)
            record->AddData(MDataFieldValue(sampleValue(r, f)), -1);
        set.DataList().append(record);
    }
}

// The same values as plain variants, for the bare loops.
QVector<QVector<QVariant>> plainTable(int records)
{
    QVector<QVector<QVariant>> rows(records);
    for (int r = 0; r < records; ++r) {
        rows[r].reserve(fieldCount + 1);
        // The id takes index 0, so the fields sit at 1 to fieldCount, and the bare loops count
        // from 1.
        rows[r].append(QVariant(r));
        for (int f = 0; f < fieldCount; ++f)
            rows[r].append(sampleValue(r, f));
    }
    return rows;
}

void StreamLibrary(benchmark::State &state)
{
    MDataSet table;
    fillTable(table, int(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes;
        {
            // The inner scope ends the writer before the bytes are read.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The encoding of variants depends on the stream version, so writer and reader must
            // set the same one, here and in StreamBareQt.
            out.setVersion(QDataStream::Qt_4_8);
            for (MDataObject *record : table.DataList())
                record->WriteData(0, &out);
        }
        MDataSet back;
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_8);
        // This loop writes no record count ahead of the records, so the reader takes the number
        // from the source table.
        for (int i = 0; i < table.DataNum(); ++i) {
            auto *record = new MDataObject(&back.DataType());
            record->ReadData(0, &in);
            back.DataList().append(record);
        }
        benchmark::DoNotOptimize(back.DataNum());
    }
}

void StreamBareQt(benchmark::State &state)
{
    const auto rows = plainTable(int(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_8);
            for (const auto &row : rows) {
                // The width of the count must match the qint16 read below. Written as a plain int,
                // 8 would take four bytes, the reader would take the first two as 0, and the row
                // would come back without fields.
                out << row.at(0) << qint16(fieldCount);
                for (int f = 1; f <= fieldCount; ++f)
                    out << row.at(f);
            }
        }
        QVector<QVector<QVariant>> back;
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_8);
        for (int i = 0; i < rows.size(); ++i) {
            QVector<QVariant> row;
            QVariant id;
            qint16 n = 0;
            in >> id >> n;
            row.append(id);
            for (int f = 0; f < n; ++f) {
                QVariant v;
                in >> v;
                row.append(v);
            }
            back.append(row);
        }
        benchmark::DoNotOptimize(back.size());
    }
}

void XmlLibrary(benchmark::State &state)
{
    MDataSet table;
    fillTable(table, int(state.range(0)));
    for (auto _ : state) {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("DataSet"));
        doc.appendChild(root);
        for (MDataObject *record : table.DataList()) {
            QDomElement e = doc.createElement(QStringLiteral("DataObject"));
            root.appendChild(e);
            record->WriteXml(&e);
        }
        MDataSet back;
        // Walks every child element of the root without checking tags, as only DataObject elements
        // were put there.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            auto *record = new MDataObject(&back.DataType());
            record->ReadXml(&e);
            back.DataList().append(record);
        }
        benchmark::DoNotOptimize(back.DataNum());
    }
}

// Rebuilds a value from its text and the type number stored beside it: "1.75" with type 6,
// QMetaType::Double, is converted to the double 1.75. A missing or non-numeric type reads as 0,
// and the value then stays a string.
QVariant variantFrom(const QDomElement &e, const QString &text, const QString &type)
{
    QVariant v(e.attribute(text));
    const int t = e.attribute(type).toInt();
    if (t > 0)
        kelvora::internal::convertVariant(v, t);
    return v;
}

void XmlBareQt(benchmark::State &state)
{
    const auto rows = plainTable(int(state.range(0)));
    const QString objIdName = QStringLiteral("objId"), typeName = QStringLiteral("Type"),
                  valueName = QStringLiteral("Value"), fieldTag = QStringLiteral("FieldValue");
    for (auto _ : state) {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("DataSet"));
        doc.appendChild(root);
        for (const auto &row : rows) {
            QDomElement e = doc.createElement(QStringLiteral("DataObject"));
            root.appendChild(e);
            e.setAttribute(objIdName, row.at(0).toString());
            // The type goes along as a number because the text alone cannot tell the integer 21
            // from the string "21".
            e.setAttribute(typeName, qlonglong(row.at(0).userType()));
            for (int f = 1; f <= fieldCount; ++f) {
                QDomElement c = doc.createElement(fieldTag);
                e.appendChild(c);
                c.setAttribute(valueName, row.at(f).toString());
                c.setAttribute(typeName, qlonglong(row.at(f).userType()));
            }
        }
        QVector<QVector<QVariant>> back;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            QVector<QVariant> row;
            row.append(variantFrom(e, objIdName, typeName));
            // Fields come back in document order, which is the order they were appended in, so
            // each lands at its old index after the id.
            for (QDomElement c = e.firstChildElement(fieldTag); !c.isNull();
                 c = c.nextSiblingElement(fieldTag))
                row.append(variantFrom(c, valueName, typeName));
            back.append(row);
        }
        benchmark::DoNotOptimize(back.size());
    }
}

// 20,000 elements of range(0) attributes each, with distinct names.
QByteArray elementsWithAttributes(int attributes)
{
    // For 2 attributes the element is <e a0='0' a1='1'/> and a newline, 19 bytes; 20,000 of them
    // inside the root make 380,009 bytes.
    QByteArray element = "<e";
    for (int i = 0; i < attributes; ++i)
        element += " a" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
    element += "/>\n";
    return "<r>\n" + element.repeated(20000) + "</r>\n";
}

void LoadLibrary(benchmark::State &state)
{
    const QByteArray bytes = elementsWithAttributes(int(state.range(0)));
    for (auto _ : state) {
        // A new document for each load, so its release is part of every iteration as well, the
        // same in LoadBareQt.
        QDomDocument doc;
        benchmark::DoNotOptimize(MXmlDocument::Load(bytes, &doc, nullptr));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void LoadBareQt(benchmark::State &state)
{
    const QByteArray bytes = elementsWithAttributes(int(state.range(0)));
    for (auto _ : state) {
        QDomDocument doc;
        benchmark::DoNotOptimize(doc.setContent(bytes));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

} // namespace

// The argument is the number of records; library and bare loop get the same sizes so that their
// results can be paired.
BENCHMARK(StreamLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamBareQt)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlBareQt)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Here the argument is the number of attributes per element, while the element count stays the
// same.
BENCHMARK(LoadLibrary)->Arg(2)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBareQt)->Arg(2)->Arg(60)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
