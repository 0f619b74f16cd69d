// kelvora-tool render: draws a saved curve group (its time axis, value axes, limit lines and
// curves) as a PNG or SVG picture.
#include "commandline.h"
#include "commands.h"
#include "sqlsource.h"
#include "toolfiles.h"
#include "tooltime.h"
#include "widgets/mtrendgroup.h"
#include "widgets/mtrendpointreader.h"
#include "widgets/mtrendrender.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace {

// Both limits are themselves allowed. parseSize checks each side against them and the --size error
// message quotes them, so a change here changes both.
constexpr int smallestSide = 100;
constexpr int largestSide = 8000;

// Filled by readOptions. The size stays 1200x700 without --size, and the two times stay invalid
// unless given, which is how readOptions later sees whether they were.
struct Options
{
    QString input;
    QString output;
    QSize size{1200, 700};
    QString history;
    QDateTime from;
    QDateTime to;
};

const char usageText[] =
    "usage: kelvora-tool render FILE.xml -o OUTPUT.png|OUTPUT.svg [--size WIDTHxHEIGHT]\n"
    "                          [--history CONNECTION --from TIME --to TIME]\n"
    "With --history, each curve is drawn from the history table (kelvora_history) of the\n"
    "database CONNECTION instead of its saved points: the curve named NAME shows the\n"
    "samples of the tag NAME from --from to --to, which become the time axis's range.\n"
    "A long range is read as each pixel column's minimum and maximum. TIME is an ISO\n"
    "date and time (2024-03-01T08:00:00, local time unless it has an offset or Z) or\n"
    "milliseconds since 1970-01-01 UTC. CONNECTION is an SQLite file or\n"
    "postgresql://USER@HOST:PORT/DATABASE (?host=SOCKETDIR); a password is never shown.\n";

// At most five digits a side keeps toInt from overflowing; the range is tested afterwards.
// "800x600" passes, while "50x700" matches the pattern but fails because 50 is below 100. The size
// is overwritten even when the result is false, so the caller must not go on with it.
bool parseSize(const QString &text, QSize &size)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() >= smallestSide && size.width() <= largestSide &&
           size.height() >= smallestSide && size.height() <= largestSide;
}

// The ending alone chooses the format, in upper or lower case. Any other path is drawn as PNG,
// which is why readOptions refuses endings other than .png and .svg.
bool isSvg(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// The view box equals the size, so one drawing unit is one pixel, as in the PNG. An empty array
// means failure.
QByteArray svgBytes(const MTrendRender &render, const QSize &size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    QPainter p;
    if (!p.begin(&svg))
        return {};
    render.paint(p);
    // The generator completes its document when painting ends, so the buffer is taken only after
    // end() has succeeded.
    return p.end() ? buffer.data() : QByteArray();
}

QByteArray pngBytes(const MTrendRender &render)
{
    const QImage image = render.toImage();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A null image and a failed encoding both become the empty array that writePicture takes as an
    // error.
    return !image.isNull() && image.save(&buffer, "PNG") ? buffer.data() : QByteArray();
}

// Draws the picture in memory, then puts it in place of the file at `path`.
bool writePicture(const MTrendRender &render, const QString &path, const QSize &size,
                  QString &error)
{
    const QByteArray bytes = isSvg(path) ? svgBytes(render, size) : pngBytes(render);
    // Returning here leaves an existing file at the path untouched when drawing fails.
    if (bytes.isEmpty()) {
        error = QStringLiteral("cannot draw the picture for '%1'").arg(path);
        return false;
    }
    return writeToolFile(path, bytes, error);
}

void declareOptions(CommandLine &line)
{
    line.addValueOption({QStringLiteral("o")}, QStringLiteral("OUTPUT"));
    line.addValueOption({QStringLiteral("size")}, QStringLiteral("WIDTHxHEIGHT"));
    line.addValueOption({QStringLiteral("history")}, QStringLiteral("CONNECTION"));
    line.addValueOption({QStringLiteral("from")}, QStringLiteral("TIME"));
    line.addValueOption({QStringLiteral("to")}, QStringLiteral("TIME"));
}

// The time of the option `name`, when it was given; an error message when it is not a time.
QString readTime(const CommandLine &line, const QString &name, QDateTime &time)
{
    // An option that was not given is no error: the time stays invalid and readOptions decides
    // whether it was needed.
    if (!line.isSet(name))
        return {};
    const QString text = line.value(name);
    time = parseToolTime(text);
    if (time.isValid())
        return {};
    return QStringLiteral("bad --%1 '%2': give an ISO date and time or milliseconds")
        .arg(name, text);
}

// Fills `o` from the options; returns an error message, empty when they are complete.
QString readOptions(const CommandLine &line, Options &o)
{
    o.output = line.value(QStringLiteral("o"));
    o.history = line.value(QStringLiteral("history"));
    const QString size = line.value(QStringLiteral("size"));
    if (line.isSet(QStringLiteral("size")) && !parseSize(size, o.size))
        return QStringLiteral("bad --size '%1': give WIDTHxHEIGHT, each from %2 to %3 pixels")
            .arg(size)
            .arg(smallestSide)
            .arg(largestSide);
    QString problem = readTime(line, QStringLiteral("from"), o.from);
    if (problem.isEmpty())
        problem = readTime(line, QStringLiteral("to"), o.to);
    if (!problem.isEmpty())
        return problem;
    const QStringList inputs = line.positionalArguments();
    if (inputs.size() > 1)
        return QStringLiteral("one input file only");
    // value(0) gives an empty string for an empty list, so the next test covers a missing argument
    // as well as an empty one.
    o.input = inputs.value(0);
    if (o.input.isEmpty() || o.output.isEmpty())
        return QStringLiteral("an input file and -o OUTPUT are needed");
    if (!o.history.isEmpty() && (!o.from.isValid() || !o.to.isValid()))
        return QStringLiteral("--history needs --from and --to");
    // Without a history the times would have no effect, so they are refused rather than ignored.
    if (o.history.isEmpty() && (o.from.isValid() || o.to.isValid()))
        return QStringLiteral("--from and --to go with --history");
    // The two tests above leave either both times valid or neither, so testing one is enough.
    // Equal times are refused too, since they would give the time axis no length.
    if (o.from.isValid() && o.to <= o.from)
        return QStringLiteral("--to must be later than --from");
    if (!isSvg(o.output) && !o.output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return QStringLiteral("'%1': the output must be a .png or .svg file").arg(o.output);
    return {};
}

} // namespace

int runRender(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool render"), usageText);
    declareOptions(line);
    if (!line.parse(args))
        return line.exitCode();
    Options o;
    const QString problem = readOptions(line, o);
    if (!problem.isEmpty())
        return line.usageError(problem);
    QDomDocument doc;
    QString error;
    MTrendGroup group;
    MTrendPointReader points;
    // The reader's sink takes elements while the file loads, so the reader must exist before this
    // call. Its points are added to the group only after ReadXml has read the group itself.
    if (!readToolXmlRoot(o.input, group.TagName(), QStringLiteral("curve group"), doc, error,
                         points.sink()))
        return line.fail(error);
    QDomElement root = doc.documentElement();
    group.ReadXml(&root);
    points.addTo(group);
    // This comes after the saved points because it clears them curve by curve and sets the time
    // axis. The picture's width is passed as the number of columns, 1200 by default.
    if (!o.history.isEmpty() &&
        !readHistoryCurves(o.history, o.from, o.to, o.size.width(), group, error))
        return line.fail(error);
    if (!writePicture(MTrendRender(group, o.size), o.output, o.size, error))
        return line.fail(error);
    return 0;
}
