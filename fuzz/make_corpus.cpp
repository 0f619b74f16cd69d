// Writes the corpus of the fuzz targets from the shipped samples and the hand-written records
// of the tests: fuzz_make_corpus DIR writes DIR/<target>/<name> files
// (scripts/run-fuzz.sh --corpus regenerates fuzz/corpus/ with it).
#include "support/datamodelsamples.h"
#include "support/samplefiles.h"
#include "support/streambytes.h"
#include "support/xmlforms.h"
#include "widgets/mtrendgroup.h"

#include "decision/mcolordecision.h"
#include "decision/mdecisionitem.h"
#include "util/mpinyinsort.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

// The corpus directory. main() sets it from the command line before the first seed is written, as
// seed() builds its paths from it.
QString root;

// Writes one corpus file, making the target's directory on first use. The bytes go out as given,
// so a stream seed must already carry its leading selector byte.
void seed(const char *target, const char *name, const QByteArray &bytes)
{
    QDir().mkpath(root + QLatin1Char('/') + QLatin1String(target));
    QFile f(root + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') +
            QLatin1String(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Stream seeds start with the byte that chooses the stream version (and, for the data type,
// bit 1 for the deep record).
void streamSeeds(const char *target, const QString &name,
                 const std::function<void(testsupport::StreamBytes &)> &bytes, int selector = 0)
{
    // The callback runs once for each version and must not depend on being called a single time.
    // It can ask the builder for its version where the two layouts differ.
    testsupport::StreamBytes old(QDataStream::Qt_4_8), current(QDataStream::Qt_5_15);
    bytes(old);
    bytes(current);
    // Bit 0 of the selector stays clear for Qt_4_8 and is set for Qt_5_15, matching
    // streamVersion() in the harness. A selector of 2 therefore gives first bytes 2 and 3, and the
    // default 0 gives 0 and 1.
    seed(target, qPrintable(name + QLatin1String("-qt48")),
         QByteArray(1, char(selector)) + old.bytes());
    seed(target, qPrintable(name + QLatin1String("-qt5")),
         QByteArray(1, char(selector | 1)) + current.bytes());
}

using testsupport::elementText;
using testsupport::sampleElement;
using testsupport::sampleFile;

// Stream seeds of an object written at both versions.
void writtenSeeds(const char *target, const QString &name,
                  const std::function<void(QDataStream *)> &write)
{
    // The object itself is written here, so its own WriteData decides the layout. The byte in
    // front must agree with the version used for writing, or the target would read the record with
    // the wrong one.
    for (int version : {int(QDataStream::Qt_4_8), int(QDataStream::Qt_5_15)}) {
        const QByteArray bytes = QByteArray(1, char(version == QDataStream::Qt_4_8 ? 0 : 1)) +
                                 testsupport::writtenBytes(version, write);
        seed(target,
             qPrintable(name + (version == QDataStream::Qt_4_8 ? QLatin1String("-qt48")
                                                               : QLatin1String("-qt5"))),
             bytes);
    }
}

// The shipped sample decision and trend, whole and by their parts.
void sampleSeeds()
{
    QDomElement decisionElement = sampleElement(QStringLiteral("tank-level.xml"));
    seed("colordecision_xml", "tank-level", elementText(decisionElement));
    seed("colordecision_stream", "tank-level-qt48",
         QByteArray(1, 0) + sampleFile(QStringLiteral("tank-level.dat")));
    // The decision is rebuilt from its XML so that its stream records can be written at both
    // versions, whole and item by item.
    MColorDecision decision;
    decision.ReadXml(&decisionElement);
    writtenSeeds("colordecision_stream", QStringLiteral("tank-level"),
                 [&](QDataStream *s) { decision.WriteData(0, s); });
    int n = 0;
    // Takes the children whatever their tag, numbering them in document order: item0, item1 and so
    // on.
    for (QDomElement e =
             decisionElement.firstChildElement(QStringLiteral("DecisionItems")).firstChildElement();
         !e.isNull(); e = e.nextSiblingElement(), ++n)
        seed("decisionitem_xml", qPrintable(QStringLiteral("item%1").arg(n)), elementText(e));
    for (int i = 0; i < decision.DecisionNum(); ++i)
        writtenSeeds("decisionitem_stream", QStringLiteral("item%1").arg(i),
                     [&](QDataStream *s) { decision.DecisionAt(i)->WriteData(0, s); });

    QDomElement trendElement = sampleElement(QStringLiteral("trend.xml"));
    seed("curvegroup_xml", "trend", elementText(trendElement));
    // The sample file holds a bare record, so a zero byte goes in front to make the target read it
    // as Qt_4_8.
    seed("curvegroup_stream", "trend-qt48",
         QByteArray(1, 0) + sampleFile(QStringLiteral("trend.bin")));
    seed("timeaxis_xml", "trend",
         elementText(trendElement.firstChildElement(QStringLiteral("TimeAxis"))));
    n = 0;
    for (QDomElement c = trendElement.firstChildElement(QStringLiteral("Curve")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("Curve")), ++n) {
        // The number counts curves, not axes: if curve1 has no axis, the files are axis0 and
        // axis2, and each axis keeps its curve's number.
        seed("curve_xml", qPrintable(QStringLiteral("curve%1").arg(n)), elementText(c));
        const QDomElement axis = c.firstChildElement(QStringLiteral("FloatAxis"));
        if (!axis.isNull())
            seed("floataxis_xml", qPrintable(QStringLiteral("axis%1").arg(n)), elementText(axis));
    }
    MTrendGroup trend;
    trend.ReadXml(&trendElement);
    writtenSeeds("timeaxis_stream", QStringLiteral("trend"),
                 [&](QDataStream *s) { trend.timeAxis().WriteData(0, s); });
    for (int i = 0; i < trend.CurveNum(); ++i) {
        auto *curve = static_cast<MTrendCurve *>(trend.CurveAt(i));
        // The qualified call bypasses virtual dispatch, so the seed is the record of MBaseCurve
        // even where MTrendCurve has a WriteData of its own.
        writtenSeeds("curve_stream", QStringLiteral("curve%1").arg(i),
                     [&](QDataStream *s) { curve->MBaseCurve::WriteData(0, s); });
        if (curve->valueAxis())
            writtenSeeds("floataxis_stream", QStringLiteral("axis%1").arg(i),
                         [&](QDataStream *s) { curve->valueAxis()->WriteData(0, s); });
    }
}

// A data object record of one value.
std::function<void(testsupport::StreamBytes &)>
oneValueRecord(const std::function<void(testsupport::StreamBytes &)> &value)
{
    // The value writer is captured by copy because the returned function outlives this call's
    // argument.
    return [value](testsupport::StreamBytes &b) {
        b.varInt(1).i16(1);
        value(b);
    };
}

// `depth` lists, each holding the next, around one int.
void nestedLists(testsupport::StreamBytes &b, int depth)
{
    // Each pass opens a variant: its type, a null flag of 0 and a count of 1. The next pass is
    // then that list's only element, so depth 2 gives a list holding a list holding 7. Nothing has
    // to be closed afterwards.
    for (int i = 0; i < depth; ++i)
        b.u32(QMetaType::QVariantList).i8(0).u32(1);
    b.varInt(7);
}

// Values that make a reader that trusts them allocate, loop or recurse without end: every
// stored type number with huge counts behind it, a registered user type named, nesting at and
// beyond the limit, and huge counts in lists, maps, string lists and texts.
void structuralSeeds()
{
    using testsupport::StreamBytes;
    // 141 type numbers at two versions make 282 files. Numbers that stand for no type are included
    // on purpose, since a damaged file can hold them too.
    for (int type = 0; type <= 140; ++type) {
        streamSeeds("dataobject_stream", QStringLiteral("type%1").arg(type),
                    oneValueRecord([type](StreamBytes &b) {
                        // The same tail follows every type, so each reader takes the first number
                        // as its own count or value: 0x7fffffff is 2147483647, with only eight
                        // bytes left after it.
                        b.u32(quint32(type)).i8(0).u32(0x7fffffff).u32(0x10000000).i32(0);
                    }));
    }
    for (const char *name : {"QPolygon", "QRegion", "MDataFieldValue"}) {
        // Qt stores a type name with its terminating zero and counts that zero in the length, so
        // QPolygon is written with length 9.
        const QByteArray typeName = QByteArray(name) + '\0';
        streamSeeds("dataobject_stream", QStringLiteral("user-%1").arg(QLatin1String(name)),
                    oneValueRecord([typeName](StreamBytes &b) {
                        // Streams before Qt_5_0 mark a user type with 127, later ones with
                        // QMetaType::User; the name follows in both.
                        b.u32(b.version() < QDataStream::Qt_5_0 ? 127 : QMetaType::User)
                            .i8(0)
                            .u32(quint32(typeName.size()))
                            .raw(typeName)
                            .u32(0x7fffffff);
                    }));
    }
    for (int depth : {16, 17, 40}) {
        streamSeeds("dataobject_stream", QStringLiteral("nested%1").arg(depth),
                    oneValueRecord([depth](StreamBytes &b) { nestedLists(b, depth); }));
        // The selector stays 0, so these are read as shallow records. The two texts after the
        // nested value let a reader that gets past it carry on with the record.
        streamSeeds("datatype_stream", QStringLiteral("nested%1").arg(depth),
                    [depth](StreamBytes &b) {
                        nestedLists(b, depth);
                        b.str(QStringLiteral("Tank")).str(QStringLiteral("Tank"));
                    });
    }
    const struct
    {
        const char *name;
        int type;
    } counted[] = {{"list", QMetaType::QVariantList}, {"map", QMetaType::QVariantMap},
                   {"hash", QMetaType::QVariantHash}, {"strings", QMetaType::QStringList},
                   {"string", QMetaType::QString},    {"bytes", QMetaType::QByteArray}};
    for (const auto &c : counted) {
        const int type = c.type;
        // Announces 268435456 elements or bytes but supplies one small int, so a reader that
        // reserves memory by the count fails long before the input runs out.
        const auto huge = [type](StreamBytes &b) {
            b.u32(quint32(type)).i8(0).u32(0x10000000).varInt(1);
        };
        streamSeeds("dataobject_stream", QStringLiteral("huge-%1").arg(QLatin1String(c.name)),
                    oneValueRecord(huge));
        streamSeeds("fieldtype_stream", QStringLiteral("huge-%1").arg(QLatin1String(c.name)),
                    [huge](StreamBytes &b) {
                        // Plain values stand before and after the huge one, so that the reader
                        // reaches it in its place within a field type record.
                        b.i8(0).i16(0);
                        for (int i = 0; i < 5; ++i)
                            b.str(QStringLiteral("f"));
                        huge(b);
                        b.i16(0).i16(0);
                    });
    }
}

} // namespace

// Takes one argument, the directory to fill, and returns 2 on a wrong count. The application
// object must exist before sampleSeeds() reads the trend, and the platform must be chosen before
// that object is constructed.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz_make_corpus DIR\n", stderr);
        return 2;
    }
    // Fonts of the sample trend need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    root = QString::fromLocal8Bit(argv[1]);
    sampleSeeds();
    structuralSeeds();
    streamSeeds("fieldtype_stream", QStringLiteral("mode"), samples::modeFieldBytes);
    // Selector 2 sets the bit that makes the data type target read the deep record; the shallow
    // seed below leaves it clear.
    streamSeeds("datatype_stream", QStringLiteral("deep"), samples::tankDeepBytes, 2);
    streamSeeds("datatype_stream", QStringLiteral("shallow"), samples::tankHeaderBytes);
    streamSeeds("dataobject_stream", QStringLiteral("record"), samples::recordBytes);
    // One deep type and then two records, with no count between them: the target reads records
    // until the input ends.
    streamSeeds("dataset_stream", QStringLiteral("table"), [](testsupport::StreamBytes &b) {
        samples::tankDeepBytes(b);
        samples::recordBytes(b);
        samples::recordBytes(b);
    });
    // XML seeds carry no selector byte, because their targets parse the input from its first byte.
    seed("fieldtype_xml", "mode", QByteArray(samples::modeFieldXml));
    seed("datatype_xml", "tank", QByteArray(samples::tankDeepXml));
    seed("dataobject_xml", "record", QByteArray(samples::recordXml));
    seed("time_parse", "stime", "2001-09-09 01:46:40");
    seed("time_parse", "rtime", "0012-03:04:05");
    // The length is given because the text holds a zero byte between value and format, where a
    // plain conversion would stop: 23 + 1 + 23 = 47 here, and 7 + 1 + 11 = 19 below.
    seed("time_parse", "ms_format",
         QByteArray("09/09/2001 01:46:40,123\0MM/dd/yyyy hh:mm:ss,zzz", 47));
    seed("time_parse", "days_format", QByteArray("12d 03h\0dd'd' hh'h'", 19));
    seed("modbusmap_xml", "tank-level-map", sampleFile(QStringLiteral("tank-level-map.xml")));
    seed("alarmset_xml", "tank-alarms", sampleFile(QStringLiteral("tank-alarms.xml")));
    seed("pinyin_key", "mixed", MPinYinSort::ToGBBytes(QString::fromUtf8("张三 li4 王五")));
    // One name a line; the doubled line break adds an empty name to the list.
    seed("pinyin_sort", "names", QString::fromUtf8("张三\n李四\n王五\nabc\n\n赵六").toUtf8());
    return 0;
}
