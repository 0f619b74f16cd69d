// kelvora-panel: a window with a table of tank records, the level column colored by the
// tank-level decision, beside a live trend of the levels, fed by a simulated plant.
#include "inputfile.h"
#include "panelwindow.h"
#include "tanksource.h"
#ifdef KELVORA_PANEL_SQL
#include "sqltanksource.h"
#endif

#include "datamodel/mxmldocument.h"

#include <QApplication>
#include <QDomDocument>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

const char usageText[] =
    "usage: kelvora-panel [--decision FILE] [--tanks N | --sql CONNECTION [--table NAME]]\n"
    "                     [--quit-after MS] [--screenshot FILE]\n"
    "       kelvora-panel --help | --version\n"
    "Shows a table of tank records, their level cells colored by a color decision, beside a\n"
    "live trend of the levels. The tanks are simulated, or read from a database with --sql.\n"
    "Closing the window ends the program.\n"
    "  --decision FILE    the color decision (XML) for the level column; by default the\n"
    "                     sample examples/data/tank-level.xml\n"
    "  --tanks N          the number of simulated tanks, from 1 to 8 (default 4)\n"
    "  --sql CONNECTION   reads the tanks from a database instead, through the SQL agent:\n"
    "                     an SQLite file name or postgresql://user@host:port/database\n"
    "                     (the password from PGPASSWORD or the password file); the rows of\n"
    "                     the table (columns Name, Level, Pressure) are read again every\n"
    "                     250 ms, and each tank's level history is the history table's tag\n"
    "                     of the tank's name\n"
    "  --table NAME       the table of tanks for --sql (default tanks)\n"
    "  --quit-after MS    closes the window and exits with 0 after MS milliseconds\n"
    "  --screenshot FILE  once the window shows, saves a picture of it as FILE (PNG) and exits\n"
    "The arguments are read before the window system starts: --help, --version and a bad\n"
    "argument need no display. Qt's platform is chosen with QT_QPA_PLATFORM.\n";

struct Options
{
    QString decision = QStringLiteral(KELVORA_SAMPLE_DECISION);
    int tanks = 4;
    int quitAfter = -1;
    QString screenshot;
    QString sql;
    QString table = QStringLiteral("tanks");
};

// Fills `o` from the arguments; an error message when they are not of the usage's form.
QString parseOptions(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool takesValue = a == QLatin1String("--decision") || a == QLatin1String("--tanks") ||
                                a == QLatin1String("--quit-after") ||
                                a == QLatin1String("--screenshot") || a == QLatin1String("--sql") ||
                                a == QLatin1String("--table");
        if (!takesValue)
            return QStringLiteral("unknown argument '%1'").arg(a);
        if (i + 1 == args.size())
            return QStringLiteral("%1 needs a value").arg(a);
        const QString value = args.at(++i);
        bool ok = true;
        if (a == QLatin1String("--decision"))
            o.decision = value;
        else if (a == QLatin1String("--screenshot"))
            o.screenshot = value;
        else if (a == QLatin1String("--sql"))
            o.sql = value;
        else if (a == QLatin1String("--table"))
            o.table = value;
        else if (a == QLatin1String("--tanks"))
            o.tanks = value.toInt(&ok);
        else
            o.quitAfter = value.toInt(&ok);
        if (!ok || o.tanks < 1 || o.tanks > 8 ||
            (a == QLatin1String("--quit-after") && o.quitAfter < 0))
            return QStringLiteral("bad %1 '%2'").arg(a, value);
    }
    return {};
}

bool readDecision(const QString &path, MColorDecision &decision, QString &error)
{
    QByteArray bytes;
    if (!readInputFile(path, bytes, error))
        return false;
    QDomDocument doc;
    QString why;
    if (!MXmlDocument::Load(bytes, &doc, &why) ||
        doc.documentElement().tagName() != decision.TagName()) {
        error = QStringLiteral("'%1' is not a saved color decision%2")
                    .arg(path, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return false;
    }
    QDomElement root = doc.documentElement();
    decision.ReadXml(&root);
    decision.UpdateGroupItems();
    return true;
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
        if (!shown && event->type() == QEvent::Paint) {
            shown = true;
            std::printf("kelvora-panel: window shown with %d tanks\n", tanks);
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int tanks;
};

// The simulated plant, or the database's with --sql; null, with `error` saying why, when the
// database cannot be read.
std::unique_ptr<PlantSource> openSource(const Options &o, QString &error)
{
    if (o.sql.isEmpty())
        return std::make_unique<TankSource>(o.tanks);
#ifdef KELVORA_PANEL_SQL
    auto source = std::make_unique<SqlTankSource>();
    if (!source->open(o.sql, o.table, error))
        return nullptr;
    return source;
#else
    error = QStringLiteral("--sql: this kelvora-panel was built without the SQL module");
    return nullptr;
#endif
}

// The command line as QCoreApplication::arguments() gives it, read before there is an
// application, so that no window system is needed to answer it.
QStringList argumentsOf(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = argumentsOf(argc, argv);
    if (args.contains(QLatin1String("--help"))) {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (args.contains(QLatin1String("--version"))) {
        std::printf("kelvora-panel %s (Qt %s)\n", KELVORA_PANEL_VERSION, qVersion());
        return 0;
    }
    Options o;
    const QString problem = parseOptions(args, o);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "kelvora-panel: %s\n%s", qPrintable(problem), usageText);
        return 2;
    }
    QApplication app(argc, argv);
    MColorDecision decision;
    QString error;
    if (!readDecision(o.decision, decision, error)) {
        std::fprintf(stderr, "kelvora-panel: %s\n", qPrintable(error));
        return 1;
    }
    std::unique_ptr<PlantSource> source = openSource(o, error);
    if (!source) {
        std::fprintf(stderr, "kelvora-panel: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(source.get(), &PlantSource::failed, [](const QString &reason) {
        std::fprintf(stderr, "kelvora-panel: %s\n", qPrintable(reason));
    });
    const int tanks = source->dataSet().DataNum();
    PanelWindow window(decision, *source);
    std::printf("kelvora-panel: %d tanks, history: %d points\n", tanks, window.historyPoints());
    FirstPaint firstPaint(tanks);
    window.installEventFilter(&firstPaint);
    window.show();
    window.start();
    int status = 0;
    if (o.quitAfter >= 0)
        QTimer::singleShot(o.quitAfter, &window, &QWidget::close);
    if (!o.screenshot.isEmpty()) {
        QTimer::singleShot(500, &window, [&]() {
            if (!window.grab().save(o.screenshot, "PNG")) {
                std::fprintf(stderr, "kelvora-panel: cannot write '%s'\n",
                             qPrintable(o.screenshot));
                status = 1;
            }
            window.close();
        });
    }
    const int rc = app.exec();
    if (!firstPaint.shown) {
        std::fprintf(stderr, "kelvora-panel: the window was never shown\n");
        return 1;
    }
    std::printf("kelvora-panel: closed after %d readings\n", window.readings());
    return rc != 0 ? rc : status;
}
