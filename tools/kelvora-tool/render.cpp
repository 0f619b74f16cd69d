// kelvora-tool render: draws a saved curve group (its time axis, value axes, limit lines and
// curves) as a PNG or SVG picture.
#include "commands.h"
#include "sqlsource.h"
#include "toolfiles.h"
#include "widgets/mtrendgroup.h"
#include "widgets/mtrendpointreader.h"
#include "widgets/mtrendrender.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <cstdio>

namespace {

// Both limits are inclusive and hold for the width and the height alike.
constexpr int smallestSide = 100;
constexpr int largestSide = 8000;

// What the command line asks for. The size keeps its default unless --size is given. `from` and
// `to` start as invalid times, which is how parseOptions recognises that they were not given.
struct Options
{
    QString input;
    QString output;
    QSize size{1200, 700};
    QString history;
    QDateTime from;
    QDateTime to;
};

int fail(const QString &message)
{
    std::fprintf(stderr, "kelvora-tool render: %s\n", qPrintable(message));
    return 1;
}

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

int usage()
{
    std::fputs(usageText, stderr);
    return 2;
}

// The pattern allows at most five digits a side, so toInt cannot overflow; the range is checked
// afterwards. "50x700" matches but is refused, as 50 is below the smallest side. `size` is already
// overwritten by then, so a caller must not use it after false.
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

bool isSvg(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

QByteArray svgBytes(const MTrendRender &render, const QSize &size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // A view box equal to the size makes one painter unit one pixel of the picture.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    QPainter p;
    if (!p.begin(&svg))
        return {};
    render.paint(p);
    // The generator completes its document when painting ends, so the buffer may be read only
    // after end() has succeeded. An empty array means failure, as in pngBytes.
    return p.end() ? buffer.data() : QByteArray();
}

// Takes no size of its own: the image has the one `render` was constructed with. A null image or a
// failed encoding gives an empty array.
QByteArray pngBytes(const MTrendRender &render)
{
    const QImage image = render.toImage();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return !image.isNull() && image.save(&buffer, "PNG") ? buffer.data() : QByteArray();
}

// Draws the picture in memory, then puts it in place of the file at `path`.
bool writePicture(const MTrendRender &render, const QString &path, const QSize &size,
                  QString &error)
{
    // Any name that is not .svg is drawn as PNG here; parseOptions has already refused other
    // endings.
    const QByteArray bytes = isSvg(path) ? svgBytes(render, size) : pngBytes(render);
    if (bytes.isEmpty()) {
        error = QStringLiteral("cannot draw the picture for '%1'").arg(path);
        return false;
    }
    return writeToolFile(path, bytes, error);
}

// An ISO date and time, or milliseconds since the epoch; invalid otherwise.
QDateTime parseTime(const QString &text)
{
    // The number is tried first, since an ISO text with its dashes and colons can never be one. A
    // date written with digits alone is therefore milliseconds: "20240301" means 05:37:20.301 UTC
    // on 1970-01-01.
    bool isNumber = false;
    const qint64 ms = text.toLongLong(&isNumber);
    if (isNumber)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QDateTime::fromString(text, Qt::ISODate);
}

// Fills `o` from the arguments; returns an error message, empty when they are complete.
QString parseOptions(const QStringList &args, Options &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool takesValue = a == QLatin1String("-o") || a == QLatin1String("--size") ||
                                a == QLatin1String("--history") || a == QLatin1String("--from") ||
                                a == QLatin1String("--to");
        // This check lets every branch below step to the next argument without testing the bounds
        // again. The value itself may begin with a dash, so `--from -1000` is one second before
        // the epoch.
        if (takesValue && i + 1 == args.size())
            return QStringLiteral("%1 needs a value").arg(a);
        // Each option that takes a value moves `i` onto it. For --size this happens inside the
        // condition: a good size makes that condition false, and control passes through the
        // remaining branches, which do nothing because they all require !takesValue.
        if (a == QLatin1String("-o"))
            o.output = args.at(++i);
        else if (a == QLatin1String("--history"))
            o.history = args.at(++i);
        else if ((a == QLatin1String("--from") || a == QLatin1String("--to"))) {
            QDateTime &time = a == QLatin1String("--from") ? o.from : o.to;
            time = parseTime(args.at(++i));
            if (!time.isValid())
                return QStringLiteral("bad %1 '%2': give an ISO date and time or milliseconds")
                    .arg(a, args.at(i));
        } else if (a == QLatin1String("--size") && !parseSize(args.at(++i), o.size))
            return QStringLiteral("bad --size '%1': give WIDTHxHEIGHT, each from %2 to %3 pixels")
                .arg(args.at(i))
                .arg(smallestSide)
                .arg(largestSide);
        else if (a.startsWith(QLatin1Char('-')) && !takesValue)
            return QStringLiteral("unknown option '%1'").arg(a);
        else if (!takesValue && !o.input.isEmpty())
            return QStringLiteral("one input file only");
        else if (!takesValue)
            o.input = a;
    }
    if (o.input.isEmpty() || o.output.isEmpty())
        return QStringLiteral("an input file and -o OUTPUT are needed");
    if (!o.history.isEmpty() && (!o.from.isValid() || !o.to.isValid()))
        return QStringLiteral("--history needs --from and --to");
    if (o.history.isEmpty() && (o.from.isValid() || o.to.isValid()))
        return QStringLiteral("--from and --to go with --history");
    // Testing `from` alone is enough: the two checks above leave either both times valid, with
    // --history, or neither. Equal times are refused too, as they would give an empty range.
    if (o.from.isValid() && o.to <= o.from)
        return QStringLiteral("--to must be later than --from");
    if (!isSvg(o.output) && !o.output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return QStringLiteral("'%1': the output must be a .png or .svg file").arg(o.output);
    return {};
}

} // namespace

int runRender(const QStringList &args)
{
    if (isHelpRequest(args)) {
        std::fputs(usageText, stdout);
        return 0;
    }
    Options o;
    const QString problem = parseOptions(args, o);
    if (!problem.isEmpty()) {
        // The code 1 from fail() is dropped on purpose: bad arguments print the reason and then
        // the usage, and exit with 2. Code 1 is left for files, databases and drawing that fail.
        fail(problem);
        return usage();
    }
    QDomDocument doc;
    QString error;
    MTrendGroup group;
    MTrendPointReader points;
    // The sink is handed the elements while the file is being loaded, so `points` must exist
    // before this call. Its points are added only after ReadXml has filled the group from the
    // document.
    if (!readToolXmlRoot(o.input, group.TagName(), QStringLiteral("curve group"), doc, error,
                         points.sink()))
        return fail(error);
    QDomElement root = doc.documentElement();
    group.ReadXml(&root);
    points.addTo(group);
    // This runs after the saved points were added, because it clears them curve by curve, and
    // before the group goes to the renderer. The picture's width is the number of columns: 1200 by
    // default.
    if (!o.history.isEmpty() &&
        !readHistoryCurves(o.history, o.from, o.to, o.size.width(), group, error))
        return fail(error);
    // The output is written last, so a failure in reading or drawing leaves an existing picture
    // untouched.
    if (!writePicture(MTrendRender(group, o.size), o.output, o.size, error))
        return fail(error);
    return 0;
}
