// kelvora-tool: the library's command-line tool. Each sub-command lives in a file of its own.
#include "commandline.h"
#include "commands.h"

#include <QGuiApplication>
#include <cstring>
#include <memory>

namespace {

// One row of the command table. `main` matches `name` exactly and case-sensitively; `run` gets the
// arguments after the command name, and its result becomes the exit code of the process.
struct Command
{
    const char *name;
    int (*run)(const QStringList &args);
    bool needsGui; // fonts and images need a GUI application
    const char *usage;
};

const Command commands[] = {
    {"color", runColor, false,
     "color [--stream] FILE NAME=VALUE... | --csv VALUES.csv | --sql CONNECTION --query "
     "SELECT\n"
     "                       the color a saved decision gives"},
    {"demo", runDemo, false,
     "demo                 build a data set, write it as XML, read it back"},
    {"time", runTime, false, "time CONVERSION ...  convert second, millisecond and duration times"},
    {"pinyin-sort", runPinyinSort, false,
     "pinyin-sort [--desc] [FILE...]  sort UTF-8 lines (standard input by default) by pinyin"},
    {"pinyin", runPinyin, false, "pinyin [--] TEXT     print the pinyin initials key of TEXT"},
    {"dump", runDump, true,
     "dump [--stream KIND] FILE   summarise a saved file (stream form: as XML)"},
    {"convert", runConvert, true,
     "convert --to-xml|--to-stream KIND IN OUT  write a saved file in its other form"},
    {"render", runRender, true,
     "render FILE.xml -o OUT.png|OUT.svg [--size WxH] [--history CONNECTION --from T --to T]\n"
     "                       draw a saved curve group"},
#ifdef KELVORA_TOOL_ALARMS
    {"alarms", runAlarms, false,
     "alarms CONFIG.xml --csv VALUES.csv [--summary]  replay a series through alarms"},
#endif
#ifdef KELVORA_TOOL_HISTORY
    {"history", runHistory, false,
     "history import|export|stats CONNECTION ...  fill a history from CSV, export it, count it"},
#endif
#ifdef KELVORA_TOOL_WATCH
    {"watch", runWatch, false,
     "watch DECISION.xml --modbus HOST:PORT --map MAP.xml  a decision's color for live values"},
#endif
};

// The tool's usage: its commands, each with its arguments and what it does.
QByteArray usageText()
{
    QByteArray text("usage: kelvora-tool COMMAND [ARGS...]\n"
                    "       kelvora-tool --help | --version\n"
                    "commands (kelvora-tool COMMAND --help shows a command's options):\n");
    for (const Command &c : commands)
        text += QByteArray("  ") + c.usage + '\n';
    return text;
}

// Runs a command inside the application object it needs: a GUI application on the offscreen
// platform (no display) for fonts and images, a core application otherwise.
int runCommand(const Command &c, int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (c.needsGui) {
        // The variable has to be set before the QGuiApplication is built, because its constructor
        // loads the platform plugin. A platform the user has already chosen is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Entry 0 is the program and entry 1 the command, so `pinyin -- abc` passes on "--" and "abc".
    // `app` lives until `run` has returned.
    return c.run(app->arguments().mid(2));
}

} // namespace

// A command runs with the arguments after its name; before a command the tool answers --help
// and --version, and without one it prints its usage on standard error.
int main(int argc, char **argv)
{
    const QByteArray usage = usageText();
    CommandLine line(QStringLiteral("kelvora-tool"), usage.constData());
    const char *name = argc > 1 ? argv[1] : nullptr;
    if (name && name[0] != '-') {
        for (const Command &c : commands) {
            if (!std::strcmp(name, c.name))
                return runCommand(c, argc, argv);
        }
        return line.usageError(
            QStringLiteral("unknown command '%1'").arg(QString::fromLocal8Bit(name)));
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (!line.parse(args))
        return line.exitCode();
    return line.usageError();
}
