// kelvora-tool dump: prints a readable summary of a saved file, or with --stream KIND the
// stream form of a file as XML. kelvora-tool convert: writes a saved file's stream form as XML
// or its XML form as a stream.
#include "commandline.h"
#include "commands.h"
#include "toolfiles.h"

#include "internal/printabletext_p.h"
#include "widgets/mtrendgroup.h"

#include "curve/mbasecurvepoint.h"
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "datamodel/mxmldocument.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <QBuffer>
#include <QDataStream>
#include <QDomDocument>
#include <QIODevice>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using kelvora::internal::printable;

// Turns saved curve groups, data types, data sets and color decisions into a readable summary,
// into XML or into a stream. Each kind has a Document subclass around its model object, and the
// kinds table links the name a user types and the root tag of the XML to a function that creates
// that subclass. A plain dump picks the kind from the root tag, while the stream conversions look
// it up by name. The conversions fill a byte array in memory and report failure as text, which the
// callers turn into an exit code. A Document is read into first and then printed or written.
const char usage[] = "usage: kelvora-tool dump FILE\n"
                     "       kelvora-tool dump --stream KIND FILE\n"
                     "Texts read from the file are shown with control characters as \\u001b and\n"
                     "backslashes as \\\\.\n";
const char convertUsage[] =
    "usage: kelvora-tool convert --to-xml KIND STREAM-FILE OUT.xml\n"
    "       kelvora-tool convert --to-stream KIND FILE.xml OUT\n"
    "Writes the stream form of a saved KIND (at Qt 4.8's stream version) as XML, or its XML\n"
    "form as a stream; OUT is replaced whole or left as it was.\n"
    "KIND: curvegroup, datatype, dataset, colordecision.\n";

QString flag(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// A null time would give an empty text; the dash keeps both ends of a range visible, as in "- ..
// -".
QString timeText(const QDateTime &t)
{
    return t.isNull() ? QStringLiteral("-") : t.toString(Qt::ISODate);
}

// Prints a header line and one line per field, all behind indent, so that a curve can nest its
// type by four spaces. A null field gets no line but still counts in the header, and the printed
// index stays the field's real position.
void printDataType(QTextStream &out, MDataType &t, const QString &indent)
{
    out << indent << "data type: \"" << printable(t.typeName) << "\" alias \""
        << printable(t.typeAlias) << "\" id " << printable(t.typeId.toString()) << ", object size "
        << t.objSize << ", " << t.FieldNum() << " fields\n";
    for (int i = 0; i < t.FieldNum(); ++i) {
        if (MDataFieldType *f = t.FieldAt(i))
            out << indent << "  field " << i << ": \"" << printable(f->name) << "\" "
                << printable(f->typeName) << (f->isKey ? " (key)" : "") << "\n";
    }
}

// The XML of an element whose children are written one at a time, in the layout that
// MXmlDocument::Save gives the whole element at an indent of 2, so that only one child stands
// as a tree at a time. The element holds at least one child.
class ElementInPieces
{
public:
    // The element's tag and attributes are those `root` has; its children are added.
    ElementInPieces(const QDomElement &root, QByteArray &out) : root(root), out(out) {}

    // Writes the start tag; false, with `error`, when an attribute holds what XML cannot carry.
    bool start(QString &error)
    {
        QDomDocument doc;
        // A shallow import copies the tag and the attributes but no children.
        QDomElement head = doc.importNode(root, false).toElement();
        doc.appendChild(head);
        // The placeholder keeps the element from being written as a self-closing tag. For DataSet,
        // Save then gives the start tag on the first line, an indented x element on the second and
        // the end tag on the third.
        head.appendChild(doc.createElement(QStringLiteral("x")));
        QByteArray bytes;
        if (!MXmlDocument::Save(doc, &bytes, &error, 2))
            return false;
        // Only the first line, with its line break, is kept. This assignment replaces whatever out
        // held, while add and finish append, so start has to be called first.
        out = bytes.left(int(bytes.indexOf('\n')) + 1);
        return true;
    }

    // Appends a child of `childTag` that `fill` writes; false, with `error`, when it holds what
    // XML cannot carry.
    bool add(const QString &childTag, const std::function<void(QDomElement &)> &fill,
             QString &error)
    {
        // The child is saved inside a bare parent so that Save indents it one level deep; the
        // parent's own lines are cut off afterwards.
        QDomDocument doc;
        QDomElement parent = doc.createElement(root.tagName());
        doc.appendChild(parent);
        QDomElement child = doc.createElement(childTag);
        parent.appendChild(child);
        fill(child);
        QByteArray bytes;
        // On failure nothing has been appended, so out still ends after the previous child.
        if (!MXmlDocument::Save(doc, &bytes, &error, 2))
            return false;
        // Keeps what lies between the parent's start line and its end tag, which is the last "</"
        // in the text. With a DataSet parent and an empty DataObject child, from is 10 (nine
        // characters and the line break) and the last "</" is at 26, so the 16 bytes of the
        // indented child line are copied.
        const int from = int(bytes.indexOf('\n')) + 1;
        out += bytes.mid(from, int(bytes.lastIndexOf("</")) - from);
        return true;
    }

    // Written by hand from the same tag as the start line. It does not look at earlier failures:
    // readStreamAsXml calls it in either case and reports them through its result.
    void finish() { out += "</" + root.tagName().toUtf8() + ">\n"; }

private:
    // A QDomElement copy refers to the same node as the caller's element, so attributes set on
    // that element before start() are written too.
    const QDomElement root;
    // The caller's array is filled directly, so it has to outlive this object.
    QByteArray &out;
};

// One persisted kind that the tool reads: from XML or from its stream form.
class Document
{
public:
    // Has to be virtual, because the subclasses are deleted through a std::unique_ptr<Document>.
    virtual ~Document() = default;
    virtual void readXml(QDomElement &e) = 0;
    virtual void readStream(QDataStream &s) = 0;
    virtual void writeXml(QDomElement &e) = 0;
    virtual void writeStream(QDataStream &s) = 0;
    virtual void printSummary(QTextStream &out) = 0;

    // Reads the stream form from `s` and writes it as XML into `xml`, with the document
    // element `tag`. False, with `error`, when what was read holds what XML cannot carry; the
    // stream's status tells whether the record was whole.
    virtual bool readStreamAsXml(QDataStream &s, const QString &tag, QByteArray &xml,
                                 QString &error)
    {
        // A failed read does not stop the writing; streamToXml checks the stream's status
        // afterwards and rejects the result.
        readStream(s);
        QDomDocument doc;
        QDomElement root = doc.createElement(tag);
        doc.appendChild(root);
        writeXml(root);
        return MXmlDocument::Save(doc, &xml, &error, 2);
    }
};

class CurveGroupDocument : public Document
{
public:
    void readXml(QDomElement &e) override { group.ReadXml(&e); }
    void readStream(QDataStream &s) override { group.ReadData(0, &s); }
    void writeXml(QDomElement &e) override { group.WriteXml(&e); }
    // The elements MTrendGroup::WriteXml writes, a curve at a time: the fields of a curve's
    // value axis take a hundred times their bytes as elements.
    bool readStreamAsXml(QDataStream &s, const QString &tag, QByteArray &xml,
                         QString &error) override
    {
        // The whole group is read into memory first; only the XML is built piece by piece.
        readStream(s);
        QDomDocument doc;
        QDomElement root = doc.createElement(tag);
        // This attribute, the time axis and the curves repeat by hand what group.WriteXml
        // produces, so a change there has to be made here as well.
        root.setAttribute(QStringLiteral("Name"), group.name);
        ElementInPieces pieces(root, xml);
        MTimeAxis &axis = group.timeAxis();
        // The && chain keeps the order start, then time axis, and stops at the first failure. The
        // time axis is also the one child that ElementInPieces requires, even for a group without
        // curves.
        bool ok = pieces.start(error) &&
                  pieces.add(
                      axis.TagName(), [&axis](QDomElement &e) { axis.WriteXml(&e); }, error);
        for (int i = 0; ok && i < group.CurveNum(); ++i) {
            if (MTrendCurve *c = group.trendCurveAt(i))
                ok = pieces.add(
                    c->TagName(), [c](QDomElement &e) { c->WriteXml(&e); }, error);
        }
        pieces.finish();
        return ok;
    }
    void writeStream(QDataStream &s) override { group.WriteData(0, &s); }
    void printSummary(QTextStream &out) override
    {
        const MTimeAxis &t = group.timeAxis();
        out << "kind: curve group\nname: \"" << printable(group.name) << "\"\n";
        out << "time axis: " << timeText(t.minTime) << " .. " << timeText(t.maxTime)
            << ", max interval " << t.maxInterval << ", real-time " << flag(t.realTimeMode)
            << ", relative " << flag(t.relativeTimeMode) << "\n";
        out << "curves: " << group.CurveNum() << "\n";
        for (int i = 0; i < group.CurveNum(); ++i) {
            if (MTrendCurve *c = group.trendCurveAt(i))
                printCurve(out, *c);
        }
    }

private:
    static void printCurve(QTextStream &out, MTrendCurve &c)
    {
        int valid = 0;
        // A null point counts as not valid, though ValueNum() may include it: three entries of
        // which one is null and one is marked invalid give 1 valid.
        for (const MBaseCurvePoint *p : qAsConst(c.valueList))
            valid += p && p->valid ? 1 : 0;
        out << "  curve \"" << printable(c.name) << "\": " << c.ValueNum() << " points (" << valid
            << " valid), line " << c.lineColor.name() << ", interval " << c.interval << "\n";
        // The range, the limits and the data type all hang on the value axis, so a curve without
        // one ends after its first line.
        if (!c.valueAxis())
            return;
        MFloatAxis &a = *c.valueAxis();
        out << "    value axis: " << a.minValue << " .. " << a.maxValue << " "
            << printable(a.unitName) << ", scale " << a.minScale << " .. " << a.maxScale << "\n";
        out << "    limits:";
        // The table points into the axis instead of copying the limits. A disabled limit still
        // shows its value, followed by "off".
        const std::pair<const char *, const MLimitLine *> lines[] = {
            {"TTL", &a.ttl}, {"TL", &a.tl}, {"BL", &a.bl}, {"BBL", &a.bbl}};
        for (const auto &l : lines)
            out << " " << l.first << " " << l.second->value << (l.second->enabled ? " on" : " off");
        out << "\n";
        printDataType(out, a.dataSet->DataType(), QStringLiteral("    "));
    }

    MTrendGroup group;
};

// Reading and writing pass the same true flag, in XML and in the stream, and have to stay in step:
// what is written deep must also be read deep.
class DataTypeDocument : public Document
{
public:
    void readXml(QDomElement &e) override { type.ReadXml(&e, true); }
    void readStream(QDataStream &s) override { type.ReadData(0, &s, true); }
    void writeXml(QDomElement &e) override { type.WriteXml(&e, true); }
    void writeStream(QDataStream &s) override { type.WriteData(0, &s, true); }
    void printSummary(QTextStream &out) override
    {
        out << "kind: data type\n";
        printDataType(out, type, QString());
    }

private:
    MDataType type;
};

// A data set is saved as a "DataSet" element holding its data type and then its records;
// its stream form is the data type record followed by the records up to the end.
class DataSetDocument : public Document
{
public:
    void readXml(QDomElement &e) override
    {
        QDomElement t = e.firstChildElement(set.DataType().TagName());
        // The type is read before the loop, because append() constructs each record on it.
        set.DataType().ReadXml(&t, true);
        const QString tag = QStringLiteral("DataObject");
        for (QDomElement r = e.firstChildElement(tag); !r.isNull(); r = r.nextSiblingElement(tag))
            append()->ReadXml(&r);
    }
    void readStream(QDataStream &s) override
    {
        set.DataType().ReadData(0, &s, true);
        // The stream holds no record count, so the end of the data ends the list. The status check
        // stops the loop after the first record that fails to read.
        while (!s.atEnd() && s.status() == QDataStream::Ok)
            append()->ReadData(0, &s);
    }
    // Each record is written as soon as it is read, and dropped: a stream of many small
    // records never stands in memory as objects and elements, which take a hundred times
    // their bytes.
    bool readStreamAsXml(QDataStream &s, const QString &tag, QByteArray &xml,
                         QString &error) override
    {
        QDomDocument doc;
        ElementInPieces pieces(doc.createElement(tag), xml);
        MDataType &type = set.DataType();
        type.ReadData(0, &s, true);
        bool ok = pieces.start(error) &&
                  pieces.add(
                      type.TagName(), [&type](QDomElement &e) { type.WriteXml(&e, true); }, error);
        // One record serves the whole loop, which relies on ReadData replacing the values of the
        // record before.
        MDataObject record(&type);
        // A record cut short is still added before this condition sees the bad status; streamToXml
        // then refuses the whole result.
        while (ok && !s.atEnd() && s.status() == QDataStream::Ok) {
            record.ReadData(0, &s);
            ok = pieces.add(
                record.TagName(), [&record](QDomElement &e) { record.WriteXml(&e); }, error);
        }
        pieces.finish();
        return ok;
    }
    void writeXml(QDomElement &e) override
    {
        e.setTagName(QStringLiteral("DataSet"));
        // New elements have to be made by the document that owns e; this handle refers to that
        // same document.
        QDomDocument doc = e.ownerDocument();
        QDomElement t = doc.createElement(set.DataType().TagName());
        e.appendChild(t);
        set.DataType().WriteXml(&t, true);
        for (MDataObject *r : qAsConst(set.DataList())) {
            QDomElement re = doc.createElement(r->TagName());
            e.appendChild(re);
            r->WriteXml(&re);
        }
    }
    void writeStream(QDataStream &s) override
    {
        // The order is the format: the type, then the records back to back with no count or
        // separator. Anything written after them would be read as another record.
        set.DataType().WriteData(0, &s, true);
        for (MDataObject *r : qAsConst(set.DataList()))
            r->WriteData(0, &s);
    }
    void printSummary(QTextStream &out) override
    {
        out << "kind: data set\n";
        printDataType(out, set.DataType(), QString());
        out << "records: " << set.DataNum() << "\n";
        for (int i = 0; i < set.DataNum(); ++i) {
            MDataObject *r = set.DataAt(i);
            out << "  record " << i << ": id " << printable(r->objId.toString()) << ", "
                << r->GetFieldList().size() << " values\n";
        }
    }

private:
    // Puts the new record into the set's list before the caller reads into it, so a record whose
    // reading fails stays in the list. The caller only borrows the pointer and must not delete it.
    MDataObject *append()
    {
        auto *r = new MDataObject(&set.DataType());
        set.DataList().append(r);
        return r;
    }
    MDataSet set;
};

class ColorDecisionDocument : public Document
{
public:
    void readXml(QDomElement &e) override { decision.ReadXml(&e); }
    void readStream(QDataStream &s) override { decision.ReadData(0, &s); }
    void writeXml(QDomElement &e) override { decision.WriteXml(&e); }
    void writeStream(QDataStream &s) override { decision.WriteData(0, &s); }
    void printSummary(QTextStream &out) override
    {
        // Comes before the loop below, which asks each rule for its group item to decide whether
        // it is joined to the next one.
        decision.UpdateGroupItems();
        out << "kind: color decision\nid: " << decision.GetId() << "\nname: \""
            << printable(decision.GetName()) << "\"\n";
        MDataSet *data = decision.GetData();
        printDataType(out, data->DataType(), QString());
        out << "rules: " << decision.DecisionNum() << "\n";
        for (int i = 0; i < decision.DecisionNum(); ++i) {
            // The cast gives null both for a null entry and for a rule of another class. Such a
            // rule is left out but still counts in the total, so the printed numbers can have
            // gaps.
            auto *item = dynamic_cast<MColorDecisionItem *>(decision.DecisionAt(i));
            if (!item)
                continue;
            out << "  rule " << i << ": " << printable(item->GetExpDesc(true));
            if (item->IsFlash())
                out << " (flashing)";
            if (item->GetGroupItem())
                out << " " << MDecisionItem::LogicOptToString(item->GetGroupOpt()) << " next";
            out << "\n";
        }
        // Only the record at index 0 is reported; without one the line is left out.
        if (MDataObject *record = data->DataAt(0))
            out << "stored record: " << record->GetFieldList().size() << " values\n";
    }

private:
    MColorDecision decision;
};

// Each instance has the same plain function type whatever T is, which lets the kinds table store
// it as a pointer. T has to derive from Document for the returned pointer to convert.
template <typename T> std::unique_ptr<Document> make()
{
    return std::make_unique<T>();
}

struct Kind
{
    const char *name; // as given to --stream
    const char *tag;  // the document element of its XML form
    std::unique_ptr<Document> (*create)();
};

// A new kind needs a Document subclass and a row here, and its name in convertUsage, where the
// list is written out by hand. Lookups take the first match, so names and tags each have to be
// unique.
const Kind kinds[] = {
    {"curvegroup", "CurveGroup", make<CurveGroupDocument>},
    {"datatype", "DataType", make<DataTypeDocument>},
    {"dataset", "DataSet", make<DataSetDocument>},
    {"colordecision", "ColorDecision", make<ColorDecisionDocument>},
};

// Joins one column of the table for error texts: the tags when a file's root element is unknown,
// the names when the typed KIND is. With false it gives "curvegroup, datatype, dataset,
// colordecision".
QString kindNames(bool tags)
{
    QStringList names;
    for (const Kind &k : kinds)
        names << QLatin1String(tags ? k.tag : k.name);
    return names.join(QStringLiteral(", "));
}

// The result points into the static table, so nobody frees it. The comparison is case-sensitive:
// "dataset" is found, "DataSet" gives null and sets error.
const Kind *findKind(const QString &kindName, QString &error)
{
    for (const Kind &k : kinds) {
        if (kindName == QLatin1String(k.name))
            return &k;
    }
    error = QStringLiteral("unknown kind '%1'; known kinds: %2").arg(kindName, kindNames(false));
    return nullptr;
}

int dumpXml(const CommandLine &line, const QString &path)
{
    QDomDocument doc;
    QString error;
    if (!readToolXmlFile(path, doc, error))
        return line.fail(error);
    QDomElement root = doc.documentElement();
    for (const Kind &k : kinds) {
        if (root.tagName() != QLatin1String(k.tag))
            continue;
        std::unique_ptr<Document> d = k.create();
        d->readXml(root);
        // The text stream is buffered and flushes when it goes out of scope at the return.
        QTextStream out(stdout);
        d->printSummary(out);
        return 0;
    }
    return line.fail(QStringLiteral("'%1' holds a <%2> element; known kinds: %3")
                         .arg(path, root.tagName(), kindNames(true)));
}

// The stream form of a saved `kind` in the file at `path`, as XML.
bool streamToXml(const QString &kindName, const QString &path, QByteArray &xml, QString &error)
{
    const Kind *kind = findKind(kindName, error);
    QByteArray bytes;
    // An unknown kind skips the file access, so error keeps the message from findKind.
    if (!kind || !readToolFile(path, bytes, error))
        return false;
    QDataStream s(bytes);
    // Set before the first read, because QDataStream encodes several Qt types differently from one
    // version to the next.
    s.setVersion(QDataStream::Qt_4_8);
    std::unique_ptr<Document> d = kind->create();
    // Kept apart from error because a truncated stream can also leave values that XML cannot
    // carry. The status is tested first, so the user hears about the truncation and not about its
    // consequence.
    QString unsaved;
    const bool saved = d->readStreamAsXml(s, QLatin1String(kind->tag), xml, unsaved);
    if (s.status() != QDataStream::Ok) {
        error = QStringLiteral("'%1' is not a complete %2 stream").arg(path, kindName);
        return false;
    }
    // Leftover bytes mean the file is not just one record of this kind. For a file of 120 bytes
    // whose record ends at position 100, the message reports 20 bytes.
    if (!s.atEnd()) {
        error = QStringLiteral("'%1' has %2 bytes after the %3 record")
                    .arg(path)
                    .arg(bytes.size() - s.device()->pos())
                    .arg(kindName);
        return false;
    }
    if (saved)
        return true;
    error = QStringLiteral("'%1' cannot be shown as XML: %2").arg(path, unsaved);
    return false;
}

// The XML form of a saved `kind` in the file at `path`, as a stream at Qt 4.8's version.
bool xmlToStream(const QString &kindName, const QString &path, QByteArray &bytes, QString &error)
{
    const Kind *kind = findKind(kindName, error);
    QDomDocument doc;
    if (!kind || !readToolXmlRoot(path, QLatin1String(kind->tag), kindName, doc, error))
        return false;
    QDomElement root = doc.documentElement();
    std::unique_ptr<Document> d = kind->create();
    d->readXml(root);
    // The buffer writes straight into the caller's array, which may therefore hold part of a
    // stream when this function returns false.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    // The same version as in streamToXml, so that what is written here can be read back there.
    s.setVersion(QDataStream::Qt_4_8);
    d->writeStream(s);
    if (s.status() == QDataStream::Ok)
        return true;
    error = QStringLiteral("'%1' cannot be written as a %2 stream").arg(path, kindName);
    return false;
}

// Prints only after the whole conversion has succeeded, so a failure leaves no partial XML on
// standard output.
int dumpStream(const CommandLine &line, const QString &kindName, const QString &path)
{
    QByteArray xml;
    QString error;
    if (!streamToXml(kindName, path, xml, error))
        return line.fail(error);
    std::fwrite(xml.constData(), 1, size_t(xml.size()), stdout);
    return 0;
}

} // namespace

int runDump(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool dump"), usage);
    line.addValueOption({QStringLiteral("stream")}, QStringLiteral("KIND"));
    if (!line.parse(args))
        return line.exitCode();
    const QStringList files = line.positionalArguments();
    if (files.size() != 1)
        return line.usageError(QStringLiteral("give one FILE"));
    // The kind of a stream has to be named by the user, while dumpXml finds it from the root tag.
    if (line.isSet(QStringLiteral("stream")))
        return dumpStream(line, line.value(QStringLiteral("stream")), files.first());
    return dumpXml(line, files.first());
}

int runConvert(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool convert"), convertUsage);
    const QString toXml = QStringLiteral("to-xml");
    const QString toStream = QStringLiteral("to-stream");
    line.addValueOption({toXml}, QStringLiteral("KIND"));
    line.addValueOption({toStream}, QStringLiteral("KIND"));
    if (!line.parse(args))
        return line.exitCode();
    const QStringList files = line.positionalArguments();
    // Equal flags cover both mistakes at once: neither option given (false and false) and both
    // given (true and true).
    if (line.isSet(toXml) == line.isSet(toStream))
        return line.usageError(QStringLiteral("give one of --to-xml KIND and --to-stream KIND"));
    if (files.size() != 2)
        return line.usageError(QStringLiteral("give the file IN and the file OUT"));
    QByteArray bytes;
    QString error;
    const bool converted = line.isSet(toXml)
                               ? streamToXml(line.value(toXml), files.at(0), bytes, error)
                               : xmlToStream(line.value(toStream), files.at(0), bytes, error);
    // The short circuit leaves OUT untouched when the conversion fails, and error then holds the
    // message of whichever step failed.
    if (!converted || !writeToolFile(files.at(1), bytes, error))
        return line.fail(error);
    return 0;
}
