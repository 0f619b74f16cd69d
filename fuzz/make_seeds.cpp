// Writes the seed corpus of the fuzz targets from the golden vectors of the tests:
// make_seeds DIR writes DIR/<target>/<name> files.
#include "samples.h"
#include "util/mpinyinsort.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

QString root;

// Replaces an existing file of the same target and name; root must already be set, since the path
// starts with it.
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
    testsupport::StreamBytes old(QDataStream::Qt_4_8),
        current(QDataStream::Qt_DefaultCompiledVersion);
    bytes(old);
    bytes(current);
    seed(target, qPrintable(name + QLatin1String("-qt48")),
         QByteArray(1, char(selector)) + old.bytes());
    // Bit 0 is the version and the rest of the selector is kept: 0 gives 0 and 1, 2 gives 2 and 3.
    seed(target, qPrintable(name + QLatin1String("-qt5")),
         QByteArray(1, char(selector | 1)) + current.bytes());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    streamSeeds("fieldtype_stream", QStringLiteral("mode"), samples::modeFieldBytes);
    // The 2 marks the deep layout; without it the target would read tankDeepBytes as a shallow
    // record.
    streamSeeds("datatype_stream", QStringLiteral("deep"), samples::tankDeepBytes, 2);
    streamSeeds("datatype_stream", QStringLiteral("shallow"), samples::tankHeaderBytes);
    streamSeeds("dataobject_stream", QStringLiteral("record"), samples::recordBytes);
    // No record count is stored, because the target reads records after the deep type until the
    // stream ends.
    streamSeeds("dataset_stream", QStringLiteral("table"), [](testsupport::StreamBytes &b) {
        samples::tankDeepBytes(b);
        samples::recordBytes(b);
        samples::recordBytes(b);
    });
    seed("fieldtype_xml", "mode", QByteArray(samples::modeFieldXml));
    seed("datatype_xml", "tank", QByteArray(samples::tankDeepXml));
    seed("dataobject_xml", "record", QByteArray(samples::recordXml));
    seed("time_parse", "stime", "2001-09-09 01:46:40");
    seed("time_parse", "rtime", "0012-03:04:05");
    // The length is given because the zero byte between text and format would end a plain C
    // string: 23 + 1 + 23 = 47.
    seed("time_parse", "ms_format",
         QByteArray("09/09/2001 01:46:40,123\0MM/dd/yyyy hh:mm:ss,zzz", 47));
    seed("time_parse", "days_format", QByteArray("12d 03h\0dd'd' hh'h'", 19));
    // ToGBBytes is used here since the key target reads raw bytes, whereas the sort target below
    // decodes UTF-8.
    seed("pinyin_key", "mixed", MPinYinSort::ToGBBytes(QString::fromUtf8("张三 li4 王五")));
    seed("pinyin_sort", "names", QString::fromUtf8("张三\n李四\n王五\nabc\n\n赵六").toUtf8());
    return 0;
}
