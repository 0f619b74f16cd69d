// kelvora-panel: a window in the high-performance style with an alarm banner, a table of tank
// records, a live trend of the levels with the alarms' limits, and the alarm list, fed by a
// simulated plant; an alarm engine runs on its readings.
#include "alarmbanner.h"
#include "commandline.h"
#include "inputfile.h"
#include "panelwindow.h"
#include "tankalarms.h"
#include "tanksource.h"
#ifdef KELVORA_PANEL_SQL
#include "sqltanksource.h"
#endif

#include "datamodel/mxmldocument.h"
#include "widgets/mtrendwidget.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmset.h>
#include <sql/msqldataagent.h>

#include <QApplication>
#include <QDomDocument>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

namespace {

// The numbers and defaults told here are set elsewhere and must be kept in step by hand: 4 tanks
// and the table name in Options, the range 1 to 8 in readOptions, and the 250 ms in the panel
// window's reading interval.
const char usageText[] =
    "usage: kelvora-panel [--decision FILE] [--alarms FILE] [--journal FILE]\n"
    "                     [--tanks N | --sql CONNECTION [--table NAME]]\n"
    "                     [--quit-after MS] [--screenshot FILE] [--list-screenshot FILE]\n"
    "       kelvora-panel --help | -h | --version\n"
    "Shows an alarm banner, a table of tank records, a live trend of their levels with the\n"
    "alarms' limits, and the alarm list, on a gray screen where a value shows color only while\n"
    "it is in alarm, in its alarm's priority color. An alarm engine runs on the readings, with\n"
    "their times. The tanks are simulated, or read from a database with --sql. Closing the\n"
    "window ends the program.\n"
    "  --decision FILE    the color decision (XML) whose flashing rules make the level cells\n"
    "                     flash; by default the sample examples/data/tank-level.xml\n"
    "  --alarms FILE      the alarm set (XML); by default the sample\n"
    "                     examples/data/tank-alarms.xml. An alarm on a tank's field (T01.Level)\n"
    "                     is that tank's; one on a field alone (Level) is every tank's\n"
    "  --journal FILE     keeps every alarm event and each alarm's state in the SQLite file\n"
    "                     FILE (made when missing), starts from the states kept there, and\n"
    "                     shows the events in the Journal tab\n"
    "  --tanks N          the number of simulated tanks, from 1 to 8 (default 4)\n"
    "  --sql CONNECTION   reads the tanks from a database instead, through the SQL agent:\n"
    "                     an SQLite file name or postgresql://user@host:port/database\n"
    "                     (the password from PGPASSWORD or the password file); the rows of\n"
    "                     the table (columns Name, Level, Pressure) are read again every\n"
    "                     250 ms, and each tank's level history is the history table's tag\n"
    "                     of the tank's name, which the trend reads again as it is zoomed\n"
    "                     and panned\n"
    "  --table NAME       the table of tanks for --sql (default tanks)\n"
    "  --quit-after MS    closes the window and exits with 0 after MS milliseconds\n"
    "  --screenshot FILE  once the window shows, saves a picture of it as FILE (PNG) and exits\n"
    "  --list-screenshot FILE\n"
    "                     as --screenshot, a picture of the alarm list alone\n"
    "The arguments are read before the window system starts: --help, --version and a bad\n"
    "argument need no display. Qt's platform is chosen with QT_QPA_PLATFORM.\n";

// Each initializer stands until readOptions overwrites it. An empty listScreenshot, journal,
// screenshot or sql turns that feature off; -1 in quitAfter means no timed close, since 0 is a
// valid delay.
struct Options
{
    QString decision = QStringLiteral(KELVORA_SAMPLE_DECISION);
    QString alarms = QStringLiteral(KELVORA_SAMPLE_ALARMS);
    QString listScreenshot;
    QString journal;
    int tanks = 4;
    int quitAfter = -1;
    QString screenshot;
    QString sql;
    QString table = QStringLiteral("tanks");
};

// The names must match those readOptions looks up; one declared here alone would have no effect on
// the run.
void declareOptions(CommandLine &line)
{
    line.addValueOption({QStringLiteral("decision")}, QStringLiteral("FILE"));
    line.addValueOption({QStringLiteral("alarms")}, QStringLiteral("FILE"));
    line.addValueOption({QStringLiteral("list-screenshot")}, QStringLiteral("FILE"));
    line.addValueOption({QStringLiteral("journal")}, QStringLiteral("FILE"));
    line.addValueOption({QStringLiteral("tanks")}, QStringLiteral("N"));
    line.addValueOption({QStringLiteral("sql")}, QStringLiteral("CONNECTION"));
    line.addValueOption({QStringLiteral("table")}, QStringLiteral("NAME"));
    line.addValueOption({QStringLiteral("quit-after")}, QStringLiteral("MS"));
    line.addValueOption({QStringLiteral("screenshot")}, QStringLiteral("FILE"));
}

// Sets `number` to the value of the option `name`, when it was given; an error message for a
// value that is not a whole number from `lowest` to `highest`.
QString readNumber(const CommandLine &line, const QString &name, int lowest, int highest,
                   int &number)
{
    // An option not given leaves `number` at its default and is no error.
    if (!line.isSet(name))
        return {};
    bool ok = false;
    const QString text = line.value(name);
    const int value = text.toInt(&ok);
    // toInt clears `ok` for text such as "4x" and for a number too large for an int, so the range
    // test only matters for real numbers. With 1 to 8, "8" passes and "9" gives "bad --tanks '9'".
    if (!ok || value < lowest || value > highest)
        return QStringLiteral("bad --%1 '%2'").arg(name, text);
    number = value;
    return {};
}

// Fills `o` from the options; an error message when they are not of the usage's form.
QString readOptions(const CommandLine &line, Options &o)
{
    if (!line.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument '%1'")
            .arg(line.positionalArguments().constFirst());
    // Texts are copied unchecked; a wrong file name or connection shows only when it is used. The
    // pointers lead into the caller's `o`, so the loop writes straight into it.
    const std::pair<const char *, QString *> texts[] = {{"decision", &o.decision},
                                                        {"alarms", &o.alarms},
                                                        {"sql", &o.sql},
                                                        {"table", &o.table},
                                                        {"screenshot", &o.screenshot},
                                                        {"list-screenshot", &o.listScreenshot},
                                                        {"journal", &o.journal}};
    for (const auto &t : texts) {
        if (line.isSet(QLatin1String(t.first)))
            *t.second = line.value(QLatin1String(t.first));
    }
    // Checked even with --sql, where the number is not used, so a bad --tanks stops the run either
    // way.
    const QString problem = readNumber(line, QStringLiteral("tanks"), 1, 8, o.tanks);
    if (!problem.isEmpty())
        return problem;
    // 0 is allowed and closes the window as soon as the event loop runs; the upper end is the
    // largest value quitAfter can hold.
    return readNumber(line, QStringLiteral("quit-after"), 0, std::numeric_limits<int>::max(),
                      o.quitAfter);
}

// On a false return nothing has been read into `decision`; it is filled only after the file has
// loaded and its root has the right tag.
bool readDecision(const QString &path, MColorDecision &decision, QString &error)
{
    QByteArray bytes;
    if (!readInputFile(path, bytes, error))
        return false;
    QDomDocument doc;
    QString why;
    if (!MXmlDocument::Load(bytes, &doc, &why) ||
        doc.documentElement().tagName() != decision.TagName()) {
        // With no reason in `why` the brackets are left out too. Both texts go into one arg call,
        // so a percent sign in the path is not taken for a place marker.
        error = QStringLiteral("'%1' is not a saved color decision%2")
                    .arg(path, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return false;
    }
    QDomElement root = doc.documentElement();
    decision.ReadXml(&root);
    decision.UpdateGroupItems();
    return true;
}

bool readAlarms(const QString &path, MAlarmSet &set, QString &error)
{
    QByteArray bytes;
    if (!readInputFile(path, bytes, error))
        return false;
    QString why;
    if (!set.load(bytes, &why)) {
        error = QStringLiteral("'%1' is not an alarm set (%2)").arg(path, why);
        return false;
    }
    return true;
}

// The names of the tanks, in the records' order.
QStringList tankNames(MDataSet &set)
{
    QStringList names;
    const int name = set.DataType().FieldIndex(QStringLiteral("Name"));
    for (int i = 0; i < set.DataNum(); ++i)
        names.append(set.GetFieldValueByIndex(name, i).value.toString());
    return names;
}

// Saves a picture of `widget` as `file`; false, with `status` set, when it cannot be written.
void saveShot(QWidget &widget, const QString &file, const CommandLine &line, int &status)
{
    // An empty file name means no picture was asked for, so the caller needs no test of its own.
    // `status` is written only on a failure and keeps an earlier one when a later picture
    // succeeds.
    if (!file.isEmpty() && !widget.grab().save(file, "PNG"))
        status = line.fail(QStringLiteral("cannot write '%1'").arg(file));
}

// Says on standard output when the window has first been painted, that is, shown.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(int tanks) : tanks(tanks) {}
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The flag is set at the first paint, so later ones print nothing; main reads it after the
        // event loop ends.
        if (!shown && event->type() == QEvent::Paint) {
            shown = true;
            std::printf("kelvora-panel: window shown with %d tanks\n", tanks);
            // Output to a pipe or a file is usually buffered in blocks; without the flush a
            // program waiting for this line could see it much later.
            std::fflush(stdout);
        }
        // The base class returns false, so the watched window still gets its paint event.
        return QObject::eventFilter(watched, event);
    }

private:
    int tanks;
};

// The simulated plant, or the database's with --sql; null, with `error` saying why, when the
// database cannot be read.
std::unique_ptr<PlantSource> openSource(const Options &o, QString &error)
{
    // The number from --tanks counts only here; with a database the tanks are the table's rows.
    if (o.sql.isEmpty())
        return std::make_unique<TankSource>(o.tanks);
#ifdef KELVORA_PANEL_SQL
    auto source = std::make_unique<SqlTankSource>();
    // A source that fails to open is destroyed on this return, and the null pointer tells main to
    // stop.
    if (!source->open(o.sql, o.table, error))
        return nullptr;
    return source;
#else
    error = QStringLiteral("--sql: this kelvora-panel was built without the SQL module");
    return nullptr;
#endif
}

// The arguments after the program's name as QCoreApplication::arguments() gives them, read
// before there is an application, so that no window system is needed to answer them.
QStringList argumentsOf(int argc, char **argv)
{
    QStringList args;
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first so that it outlives the source and the window, whose signals call it through
    // captured references.
    CommandLine line(QStringLiteral("kelvora-panel"), usageText);
    declareOptions(line);
    // A false return covers --help and --version as well as a bad argument, so the exit code is
    // asked of `line`.
    if (!line.parse(argumentsOf(argc, argv)))
        return line.exitCode();
    Options o;
    const QString problem = readOptions(line, o);
    if (!problem.isEmpty())
        return line.usageError(problem);
    // Needed before any widget is made. Everything declared below is destroyed before it, as Qt
    // requires of widgets.
    QApplication app(argc, argv);
    MColorDecision decision;
    QString error;
    if (!readDecision(o.decision, decision, error))
        return line.fail(error);
    MAlarmSet alarmSet;
    if (!readAlarms(o.alarms, alarmSet, error))
        return line.fail(error);
    // Opened before the alarms are settled, because the tanks' names come from its records.
    std::unique_ptr<PlantSource> source = openSource(o, error);
    if (!source)
        return line.fail(error);
    QObject::connect(source.get(), &PlantSource::failed,
                     [&line](const QString &reason) { line.fail(reason); });
    const int tanks = source->dataSet().DataNum();
    MAlarmSet tankAlarms;
    // Turns the loaded set into one for the tanks present, by the usage's rule: an alarm on
    // T01.Level is for that tank, one on Level for every tank. The engine is built from this
    // result, not from the file's set.
    if (!tankalarms::forTanks(alarmSet, tankNames(source->dataSet()), tankAlarms, error))
        return line.fail(QStringLiteral("'%1': %2").arg(o.alarms, error));
    MAlarmEngine engine(tankAlarms);
    // Declared ahead of the journal that uses it, so it is destroyed after it; it connects only
    // with --journal.
    MSqlDataAgent journalAgent;
    std::unique_ptr<MAlarmJournal> journal;
    if (!o.journal.isEmpty()) {
        if (!journalAgent.Connect(o.journal))
            return line.fail(journalAgent.errorString());
        journal = std::make_unique<MAlarmJournal>(journalAgent);
        if (!journal->create())
            return line.fail(journal->errorString());
        // The store must be set before the window is made: the window's constructor looks at
        // engine.store() to decide whether to restore the kept states before it replays the
        // history.
        engine.setStore(journal.get());
    }
    // When the constructor returns, the history is in the trend and has been put to the engine, so
    // the counts printed next already reflect it.
    PanelWindow window(decision, *source, engine, qEnvironmentVariable("USER"), journal.get());
    QObject::connect(&window, &PanelWindow::alarmProblem,
                     [&line](const QString &reason) { line.fail(reason); });
    std::printf("kelvora-panel: %d tanks, history: %d points\n", tanks, window.historyPoints());
    std::printf("kelvora-panel: %d alarms, %d standing\n", engine.alarmCount(),
                window.alarmModel().rowCount());
    // The trend's reads of the stored history (with --sql and the history module): the first
    // that succeeds is told, any that fails fails the run.
    bool toldRead = false;
    QObject::connect(
        &window.trend(), &MTrendWidget::readFinished, [&](bool ok, const QString &reason) {
            if (!ok) {
                line.fail(reason);
                return;
            }
            if (toldRead)
                return;
            toldRead = true;
            int points = 0;
            for (int i = 0; i < tanks; ++i)
                points += window.trend().historyPointCount(i);
            std::printf("kelvora-panel: trend read from the history: %d points\n", points);
            std::fflush(stdout);
        });
    FirstPaint firstPaint(tanks);
    // Installed before show(), so that the first paint cannot go by unseen.
    window.installEventFilter(&firstPaint);
    window.show();
    window.start();
    int status = 0;
    // Closing the last window ends app.exec() by Qt's default, so the reports after it are still
    // printed.
    if (o.quitAfter >= 0)
        QTimer::singleShot(o.quitAfter, &window, &QWidget::close);
    if (!o.screenshot.isEmpty() || !o.listScreenshot.isEmpty()) {
        // The wait leaves time for painting and, at 250 ms between readings, for one or two of
        // them to reach the picture. Both pictures are taken before the window closes.
        QTimer::singleShot(500, &window, [&]() {
            saveShot(window, o.screenshot, line, status);
            saveShot(window.alarmList(), o.listScreenshot, line, status);
            window.close();
        });
    }
    const int rc = app.exec();
    // An event loop that ended normally is still a failed run when nothing was ever painted.
    if (!firstPaint.shown)
        return line.fail(QStringLiteral("the window was never shown"));
    std::printf("kelvora-panel: closed after %d readings\n", window.readings());
    if (journal) {
        std::printf("kelvora-panel: journal '%s': %lld events\n", qPrintable(o.journal),
                    static_cast<long long>(journal->count()));
        // The engine is declared before the journal and so outlives it; detaching the store here
        // keeps the engine from holding a pointer to a destroyed journal.
        engine.setStore(nullptr);
    }
    // A nonzero result of the event loop comes first; otherwise a picture that could not be
    // written decides the exit code.
    return rc != 0 ? rc : status;
}
