// kelvora-tool history: fills a history from a CSV file of samples, writes a tag's stored
// points as CSV, and shows how much a history holds.
#include "commandline.h"
#include "commands.h"

#include "csvtext.h"
#include "historycsv.h"
#include "historyspool.h"
#include "tooltime.h"

#include "internal/printabletext_p.h"

#include <history/mhistorycompression.h>
#include <history/mhistorycompressor.h>
#include <sql/mhistorybatch.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <cmath>
#include <cstdio>

namespace {

// One text serves all three subcommands and the bare command, so a change to an option belongs
// both here and in the run function that adds it.
const char usage[] =
    "usage: kelvora-tool history import CONNECTION TAG FILE.csv [--deviation D]\n"
    "                                   [--max-interval MS] [--min-interval MS]\n"
    "       kelvora-tool history export CONNECTION TAG --from TIME --to TIME [--columns N]\n"
    "       kelvora-tool history stats CONNECTION [TAG] [--spool FILE]\n"
    "import stores the samples of FILE.csv as the history of TAG in the database\n"
    "CONNECTION, making the history's tables where they are missing. The file's header\n"
    "row is time,value; each row holds a time in ms since 1970 UTC and a decimal value,\n"
    "times rising from row to row and later than what the tag holds already. The whole\n"
    "file is checked before anything is written. D, in the value's own unit, is the\n"
    "swinging door's deviation: 0 (the default) stores every sample; above 0 a sample is\n"
    "left out where the line between the stored points around it passes within D of it.\n"
    "--max-interval stores a point at least every MS ms, --min-interval skips a sample\n"
    "closer than MS ms to the one before it (both need D above 0). It prints how many\n"
    "samples it read and how many points it stored.\n"
    "export prints TAG's stored points from --from to --to (both included) as CSV,\n"
    "time,value, in time order; with --columns N, for N equal columns of the range, each\n"
    "column's lowest and highest point at their own times (once when they are one point,\n"
    "nothing for an empty column).\n"
    "stats prints per tag (every tag, or TAG; \"no tags\" for none) the samples\n"
    "received, the points stored and their ratio; with --spool FILE also what the\n"
    "spool FILE of a host holds: its queued points and samples and the oldest queued\n"
    "time. FILE is only read.\n"
    "TIME is ms since 1970 UTC or an ISO date and time (local time unless it has an\n"
    "offset or Z). CONNECTION is an SQLite file or postgresql://USER@HOST:PORT/DATABASE\n"
    "(?host=SOCKETDIR for a local socket), its password in PGPASSWORD; a password is\n"
    "never shown. export and stats only read: an SQLite file must exist and is left as\n"
    "it is. An error names the line of FILE.csv or the argument (exit code 1; 2 for a\n"
    "wrong command line).\n";

const QString programName = QStringLiteral("kelvora-tool history");

// How many points a write of import holds at most.
constexpr int pointsPerBatch = 4096;

// Standard output through a buffer of its own, so that a long export costs few writes;
// isGood() tells whether every byte got out.
class Output
{
public:
    // Sends out what is still buffered when a caller leaves without finish(), but nobody learns
    // whether that write succeeded.
    ~Output() { flush(); }
    Output() = default;
    // A copy would hold the same pending bytes and print them a second time when it is destroyed.
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    void write(const QByteArray &bytes)
    {
        buffer += bytes;
        // The size is tested after appending, so the buffer can pass 65536 bytes by up to one
        // piece, and no piece is ever split.
        if (buffer.size() >= 65536)
            flush();
    }
    bool finish()
    {
        flush();
        // The stream's error flag stays set after a failed write, so a short fwrite in an earlier
        // flush() is noticed here even though flush() ignores its result.
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    }

private:
    void flush()
    {
        if (!buffer.isEmpty())
            std::fwrite(buffer.constData(), 1, size_t(buffer.size()), stdout);
        buffer.clear();
    }

    QByteArray buffer;
};

QString badValue(const QString &option, const QString &text, const QString &wanted)
{
    // The three texts go into one arg() call, which fills all places in a single pass, so a %1
    // typed by the user is not taken for a placeholder.
    return QStringLiteral("bad --%1 %2: give %3").arg(option, csvTextForMessage(text), wanted);
}

// A count of ms of the option `name`, 0 when it is not given.
bool readInterval(const CommandLine &line, const QString &name, qint64 &ms, QString &problem)
{
    ms = 0;
    if (!line.isSet(name))
        return true;
    bool ok = false;
    // Text that is no whole number, or one too large for qint64, clears ok. A negative number such
    // as -5 parses well, so its sign needs the separate test below.
    ms = line.value(name).toLongLong(&ok);
    if (ok && ms >= 0)
        return true;
    problem = badValue(name, line.value(name), QStringLiteral("a whole number of ms, 0 or more"));
    return false;
}

// The compression import's options ask for; a usage problem when they do not hold together.
QString readCompression(const CommandLine &line, MHistoryCompression &compression)
{
    const QString name = QStringLiteral("deviation");
    double deviation = 0.0;
    if (line.isSet(name)) {
        bool ok = false;
        deviation = line.value(name).toDouble(&ok);
        if (!ok || !std::isfinite(deviation) || deviation < 0.0)
            return badValue(name, line.value(name), QStringLiteral("a number, 0 or more"));
    }
    qint64 maxInterval = 0;
    qint64 minInterval = 0;
    QString problem;
    // The intervals are read before the deviation is judged, so a malformed one is reported even
    // where the deviation is 0.
    if (!readInterval(line, QStringLiteral("max-interval"), maxInterval, problem) ||
        !readInterval(line, QStringLiteral("min-interval"), minInterval, problem))
        return problem;
    if (deviation == 0.0) {
        // An interval given as 0 counts as not given: --max-interval 0 without a deviation is
        // accepted, --max-interval 500 is not. Without a deviation, `compression` stays as the
        // caller constructed it.
        if (maxInterval > 0 || minInterval > 0)
            return QStringLiteral("--max-interval and --min-interval need a --deviation above 0");
        return {};
    }
    compression.setMethod(MHistoryCompression::SwingingDoor);
    compression.setDeviation(deviation);
    compression.setMaxInterval(maxInterval);
    compression.setMinInterval(minInterval);
    QString error;
    if (!compression.isValid(&error))
        return error;
    return {};
}

// Connects `agent` to `connection`; one that only reads opens an SQLite file read-only and
// never creates it.
bool connect(MSqlDataAgent &agent, const QString &connection, bool readOnly, QString &error)
{
    // The mode must be set before Connect(), which opens the database.
    agent.setReadOnly(readOnly);
    if (agent.Connect(connection))
        return true;
    error = agent.errorString();
    return false;
}

// Checks every row of the samples file at `path`; `first` is the time of its first sample,
// `rows` their number.
bool checkSamples(const QString &path, qint64 &rows, qint64 &first, QString &error)
{
    SampleFile file(path);
    if (!file.readHeader()) {
        error = file.error();
        return false;
    }
    rows = 0;
    MHistorySample sample;
    while (file.next(sample)) {
        // The increment comes after the comparison, so only the first row sets `first`. A file
        // with nothing but its header leaves `first` untouched and `rows` at 0, which runImport()
        // tests before using the time.
        if (rows++ == 0)
            first = sample.time;
    }
    // next() returns false both at the end of the file and for a refused row; only an empty error
    // text means that every row was good.
    error = file.error();
    return error.isEmpty();
}

// The samples of one file going into a tag's history: compressed, in writes of a few
// thousand points, each counting the raw samples it took.
class Import
{
public:
    // The history and the agent are kept as references, so both must outlive the import. The calls
    // go start(), then add() per sample in time order, then finish(); without finish() the last
    // points and counts are never written.
    Import(MSqlHistory &history, MSqlDataAgent &agent, const QString &tag,
           const MHistoryCompression &compression)
        : history(history), agent(agent), tag(tag), compressor(compression)
    {
    }

    // Picks up where the tag's history ends: its stored tail becomes a point, and the
    // compression goes on from the newer of the tail and the tag's last point, which the
    // file's first sample must come after.
    bool start(qint64 firstTime, QString &error)
    {
        MHistorySample tail;
        MHistorySample point;
        bool hasTail = false;
        bool hasPoint = false;
        // Both are asked for, because a tag may have a tail, a last point, both or neither. Errors
        // come from the agent, which the history works through.
        if (!history.tail(tag, &tail, &hasTail) || !history.lastPoint(tag, &point, &hasPoint)) {
            error = agent.errorString();
            return false;
        }
        // A tag without any history has nothing to continue from, so the compressor begins fresh
        // and any first time is accepted.
        if (!hasTail && !hasPoint)
            return true;
        // On equal times the tail wins. With a tail at 5000 and a last point at 4000 the newest is
        // the tail, and a first sample at 5000 is refused while 5001 is accepted.
        const MHistorySample newest =
            hasTail && (!hasPoint || tail.time >= point.time) ? tail : point;
        if (firstTime <= newest.time) {
            error = QStringLiteral("the first sample's time %1 is not later than the newest "
                                   "sample tag %2 holds, at %3")
                        .arg(firstTime)
                        .arg(csvTextForMessage(tag))
                        .arg(newest.time);
            return false;
        }
        // The tail is only remembered here, and write() stores it together with the first batch. A
        // refusal above therefore leaves the database as it was.
        if (hasTail) {
            tailPoint = {tail};
            clearsTail = true;
        }
        compressor.resume(newest);
        return true;
    }

    bool add(const MHistorySample &sample, QString &error)
    {
        // Samples are counted apart from points, since the compressor may leave a sample out; the
        // batch still reports it as received.
        ++pendingSamples;
        ++samplesRead;
        if (!compressor.add(sample, points)) {
            error = QStringLiteral("the sample at %1 is refused").arg(sample.time);
            return false;
        }
        // Below the limit nothing is written yet and the sample counts as taken. If each sample
        // gave one point at once, 10000 samples would make two writes of 4096 here and one of 1808
        // in finish().
        return points.size() < pointsPerBatch || write(error);
    }

    bool finish(QString &error)
    {
        // The compressor may still hold back a point whose fate depends on later samples; flush()
        // hands it over, so it has to come before the test for work left.
        compressor.flush(points);
        // Samples without a new point still need a write so that they are counted, and so does a
        // tail waiting to become a point. When all three are absent, the database is not touched.
        return (pendingSamples == 0 && points.isEmpty() && !clearsTail) || write(error);
    }

    qint64 samples() const { return samplesRead; }
    qint64 stored() const { return pointsStored; }

private:
    bool write(QString &error)
    {
        MHistoryBatch batch;
        // The old tail becomes an ordinary point in the same batch that clears it, so both changes
        // travel in one write. It goes in ahead of the new points, all of which are later.
        if (clearsTail) {
            batch.addPoints(tag, tailPoint);
            batch.clearTail(tag);
        }
        batch.addPoints(tag, points);
        batch.addSamples(tag, pendingSamples);
        if (!history.write(batch)) {
            error = agent.errorString();
            return false;
        }
        // Only what came from the compressor is counted. The former tail is left out, so the
        // printed number covers points made from this file alone.
        pointsStored += points.size();
        // These resets run only after a successful write. They keep the next batch from repeating
        // points, counting samples twice or clearing the tail again.
        points.clear();
        pendingSamples = 0;
        clearsTail = false;
        return true;
    }

    MSqlHistory &history;
    MSqlDataAgent &agent;
    QString tag;
    MHistoryCompressor compressor;
    QVector<MHistorySample> points;
    // Empty, or the one stored tail that start() found.
    QVector<MHistorySample> tailPoint;
    bool clearsTail = false;
    // Raw samples taken since the last successful write, whereas samplesRead runs over the whole
    // file.
    qint64 pendingSamples = 0;
    qint64 samplesRead = 0;
    qint64 pointsStored = 0;
};

int runImport(const QStringList &args)
{
    CommandLine line(programName, usage);
    line.addValueOption({QStringLiteral("deviation")}, QStringLiteral("D"));
    line.addValueOption({QStringLiteral("max-interval")}, QStringLiteral("MS"));
    line.addValueOption({QStringLiteral("min-interval")}, QStringLiteral("MS"));
    if (!line.parse(args))
        return line.exitCode();
    const QStringList positional = line.positionalArguments();
    if (positional.size() != 3)
        return line.usageError(QStringLiteral("import needs CONNECTION, TAG and FILE.csv"));
    const QString &tag = positional.at(1);
    const QString &path = positional.at(2);
    if (tag.isEmpty())
        return line.usageError(QStringLiteral("the tag is empty"));
    MHistoryCompression compression;
    const QString problem = readCompression(line, compression);
    if (!problem.isEmpty())
        return line.usageError(problem);

    QString error;
    qint64 rows = 0;
    qint64 first = 0;
    // The first pass runs before the database is even opened, so a file with a bad row makes no
    // tables and stores no points.
    if (!checkSamples(path, rows, first, error))
        return line.fail(error);
    MSqlDataAgent agent;
    if (!connect(agent, positional.at(0), false, error))
        return line.fail(error);
    MSqlHistory history(agent);
    // Makes the tables that are missing, and must come before start(), which reads from them.
    if (!history.create())
        return line.fail(agent.errorString());
    Import import(history, agent, tag, compression);
    // Without rows `first` is no sample's time, so comparing it with the stored history would mean
    // nothing.
    if (rows > 0 && !import.start(first, error))
        return line.fail(error);
    // A SampleFile only moves forward, so the second pass needs a new one. It checks each row
    // again, and can still end in an error if the file changed in between.
    SampleFile file(path);
    MHistorySample sample;
    bool read = file.readHeader();
    while (read && file.next(sample)) {
        if (!import.add(sample, error))
            return line.fail(error);
    }
    // Catches a failed header, which skips the loop, as well as a row that ended it early. It
    // comes before finish(), so the remaining points are not written for a file that failed.
    if (!file.error().isEmpty())
        return line.fail(file.error());
    if (!import.finish(error))
        return line.fail(error);
    std::printf("read %lld samples, stored %lld points\n", static_cast<long long>(import.samples()),
                static_cast<long long>(import.stored()));
    // A failed flush gives exit code 1 although the points are already in the database.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

struct ExportOptions
{
    QString connection;
    QString tag;
    qint64 from = 0;
    qint64 to = 0;
    int columns = 0; // 0: every point
};

// Returns an empty string on success and otherwise the message for a usage error; `ms` is set only
// on success.
QString readExportTime(const CommandLine &line, const QString &name, qint64 &ms)
{
    if (!line.isSet(name))
        return QStringLiteral("export needs --from and --to");
    const QDateTime time = parseToolTime(line.value(name));
    if (!time.isValid()) {
        return badValue(name, line.value(name),
                        QStringLiteral("ms since 1970 UTC or an ISO date and time"));
    }
    ms = time.toMSecsSinceEpoch();
    return {};
}

QString readExportOptions(const CommandLine &line, ExportOptions &o)
{
    const QStringList positional = line.positionalArguments();
    if (positional.size() != 2)
        return QStringLiteral("export needs CONNECTION and TAG");
    o.connection = positional.at(0);
    o.tag = positional.at(1);
    QString problem = readExportTime(line, QStringLiteral("from"), o.from);
    if (problem.isEmpty())
        problem = readExportTime(line, QStringLiteral("to"), o.to);
    if (!problem.isEmpty())
        return problem;
    // Equal times are allowed because both ends belong to the range: from 1000 to 1000 exports
    // what is stored at 1000.
    if (o.to < o.from)
        return QStringLiteral("--to %1 is before --from %2").arg(o.to).arg(o.from);
    const QString name = QStringLiteral("columns");
    if (!line.isSet(name))
        return {};
    bool ok = false;
    o.columns = line.value(name).toInt(&ok);
    // An explicit 0 is refused, so columns == 0 can only mean that the option was not given, which
    // exportPoints() takes as every point.
    if (!ok || o.columns < 1 || o.columns > MSqlHistory::maxColumns) {
        return badValue(
            name, line.value(name),
            QStringLiteral("a number of columns from 1 to %1").arg(MSqlHistory::maxColumns));
    }
    return {};
}

// Prints the points of the range, all of them or each column's extremes.
bool exportPoints(const MSqlHistory &history, const ExportOptions &o, Output &out)
{
    // The header goes out even when the range holds no points, so the result is still a file that
    // import can read.
    out.write(QByteArrayLiteral("time,value\n"));
    if (o.columns == 0) {
        // Each point is written as it is read instead of being collected first, so a long range
        // does not have to fit in memory.
        return history.readPoints(o.tag, o.from, o.to, [&out](const MHistorySample &point) {
            out.write(sampleLine(point));
            return true;
        });
    }
    bool ok = false;
    // This result is held whole, but the column count bounds it: at most two points per column, so
    // 200 for 100 columns.
    const QVector<MHistorySample> points =
        history.readExtremes(o.tag, o.from, o.to, o.columns, &ok);
    for (const MHistorySample &point : points)
        out.write(sampleLine(point));
    return ok;
}

int runExport(const QStringList &args)
{
    CommandLine line(programName, usage);
    line.addValueOption({QStringLiteral("from")}, QStringLiteral("TIME"));
    line.addValueOption({QStringLiteral("to")}, QStringLiteral("TIME"));
    line.addValueOption({QStringLiteral("columns")}, QStringLiteral("N"));
    if (!line.parse(args))
        return line.exitCode();
    ExportOptions o;
    const QString problem = readExportOptions(line, o);
    if (!problem.isEmpty())
        return line.usageError(problem);
    MSqlDataAgent agent;
    QString error;
    if (!connect(agent, o.connection, true, error))
        return line.fail(error);
    const MSqlHistory history(agent);
    // The counts themselves are not wanted, only whether the call succeeds. Asking before any
    // output means a failure here leaves standard output empty, without even a header.
    if (!history.tagCounts(o.tag, nullptr, nullptr))
        return line.fail(agent.errorString());
    Output out;
    if (!exportPoints(history, o, out)) {
        // Rows already buffered are sent out before the error is reported; the exit code tells
        // that they are incomplete.
        out.finish();
        return line.fail(agent.errorString());
    }
    return out.finish() ? 0 : line.fail(QStringLiteral("cannot write the standard output"));
}

// A tag's line of stats: its whole name, control characters escaped, and its counters.
QByteArray tagLine(const QString &tag, qint64 samples, qint64 points)
{
    // Samples per stored point: 1000 samples kept as 40 points give 25.00. Without points there is
    // nothing to divide by, and a dash is shown.
    const QString ratio = points > 0 ? QString::number(double(samples) / double(points), 'f', 2)
                                     : QStringLiteral("-");
    return QStringLiteral("tag \"%1\": samples %2, points %3, ratio %4\n")
        .arg(kelvora::internal::printable(tag))
        .arg(samples)
        .arg(points)
        .arg(ratio)
        .toUtf8();
}

QByteArray spoolLine(const SpoolFigures &spool)
{
    // An oldest time of 0 can be a real time or stand for none, so the queued counts decide which
    // is printed.
    const QString oldest = spool.queuedPoints > 0 || spool.queuedSamples > 0
                               ? QString::number(spool.oldestTime)
                               : QStringLiteral("none");
    return QStringLiteral("spool: queued points %1, queued samples %2, oldest %3\n")
        .arg(spool.queuedPoints)
        .arg(spool.queuedSamples)
        .arg(oldest)
        .toUtf8();
}

int runStats(const QStringList &args)
{
    CommandLine line(programName, usage);
    line.addValueOption({QStringLiteral("spool")}, QStringLiteral("FILE"));
    if (!line.parse(args))
        return line.exitCode();
    const QStringList positional = line.positionalArguments();
    if (positional.isEmpty() || positional.size() > 2)
        return line.usageError(QStringLiteral("stats needs CONNECTION and at most one TAG"));
    QString error;
    SpoolFigures spool;
    const bool hasSpool = line.isSet(QStringLiteral("spool"));
    // The spool is read before the database is opened, so a bad spool file fails before any tag
    // line is printed.
    if (hasSpool && !readSpoolFigures(line.value(QStringLiteral("spool")), spool, error))
        return line.fail(error);
    MSqlDataAgent agent;
    if (!connect(agent, positional.at(0), true, error))
        return line.fail(error);
    const MSqlHistory history(agent);
    bool ok = true;
    // A given TAG is used as it is, and `ok` keeps its initial true. Only the listing of all tags
    // can clear it.
    const QStringList tags = positional.size() == 2 ? positional.mid(1) : history.tags(&ok);
    if (!ok)
        return line.fail(agent.errorString());
    Output out;
    if (tags.isEmpty())
        out.write(QByteArrayLiteral("no tags\n"));
    for (const QString &tag : tags) {
        qint64 samples = 0;
        qint64 points = 0;
        if (!history.tagCounts(tag, &samples, &points)) {
            // The lines of the tags already read are still printed, ahead of the error.
            out.finish();
            return line.fail(agent.errorString());
        }
        out.write(tagLine(tag, samples, points));
    }
    if (hasSpool)
        out.write(spoolLine(spool));
    return out.finish() ? 0 : line.fail(QStringLiteral("cannot write the standard output"));
}

} // namespace

int runHistory(const QStringList &args)
{
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    const QString command = args.value(0);
    if (command == QLatin1String("import"))
        return runImport(args.mid(1));
    if (command == QLatin1String("export"))
        return runExport(args.mid(1));
    if (command == QLatin1String("stats"))
        return runStats(args.mid(1));
    // No subcommand matched, so the whole list is parsed without any subcommand's options.
    // Whatever parse() settles by itself ends here with its exit code; the rest is a usage error.
    CommandLine line(programName, usage);
    if (!line.parse(args))
        return line.exitCode();
    if (command.isEmpty())
        return line.usageError();
    return line.usageError(QStringLiteral("unknown command %1 (import, export or stats)")
                               .arg(csvTextForMessage(command)));
}
