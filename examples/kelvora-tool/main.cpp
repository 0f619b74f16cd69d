// kelvora-tool: the library's command-line tool. Each sub-command lives in a file of its own.
#include "commands.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

// One row of the dispatch table: main() compares `name` and calls `run`, and printUsage() prints
// `usage`.
struct Command
{
    const char *name;
    int (*run)(const QStringList &args);
    const char *usage;
};

// A sub-command is found and listed through its row here, in this order.
const Command commands[] = {
    {"color", runColor, "color [--stream] FILE NAME=VALUE...  the color a saved decision gives"},
    {"demo", runDemo, "demo                 build a data set, write it as XML, read it back"},
    {"time", runTime, "time CONVERSION ...  convert second, millisecond and duration times"},
    {"pinyin-sort", runPinyinSort,
     "pinyin-sort [--desc] [FILE...]  sort UTF-8 lines (standard input by default) by pinyin"},
    {"pinyin", runPinyin, "pinyin TEXT          print the pinyin initials key of TEXT"},
    {"dump", runDump, "dump [--stream KIND] FILE   summarise a saved file (stream form: as XML)"},
    {"render", runRender,
     "render FILE.xml -o OUT.png|OUT.svg [--size WxH]  draw a saved curve group"},
};

void printUsage(FILE *to)
{
    std::fputs("usage: kelvora-tool COMMAND [ARGS...]\ncommands:\n", to);
    for (const Command &c : commands)
        std::fprintf(to, "  %s\n", c.usage);
}

} // namespace

int main(int argc, char **argv)
{
    // QColor and QFont values need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before this object is built, since Qt reads it then. A
    // value the user gave is kept.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        // A missing command is a usage error, with code 2 on standard error; help that was asked
        // for goes to standard output with code 0.
        printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // The name is removed, so "pinyin TEXT" hands runPinyin() a list of one argument.
    const QString name = args.takeFirst();
    for (const Command &c : commands) {
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    std::fprintf(stderr, "kelvora-tool: unknown command '%s'\n", qPrintable(name));
    printUsage(stderr);
    return 2;
}
