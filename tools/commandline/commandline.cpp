/*
 * Wraps QCommandLineParser so that help, version and usage errors are handled in one place and end
 * in an exit code. The constructor and the two add functions declare the options, and have to run
 * before parse(), which fills the parser that the getters read. When parse() meets a bad argument,
 * refusal() goes through the raw arguments again to word the message with the option as typed,
 * since the parser reports bare names. That second walk depends on valueOptions, which has to
 * agree with the value options declared to the parser.
 */
#include "commandline.h"

#include <cstdio>

namespace {

const QString helpName = QStringLiteral("help");
const QString versionName = QStringLiteral("version");

bool isOptionLike(const QString &argument)
{
    // A lone "-" is too short to be an option and counts as positional, as it does for
    // QCommandLineParser.
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

// "--size=1x1" as "--size", the option as it was spelled.
QString spelling(const QString &argument)
{
    return argument.section(QLatin1Char('='), 0, 0);
}

// "--size=1x1" and "-size" as "size", the name QCommandLineParser looks up.
QString optionName(const QString &argument)
{
    const QString spelled = spelling(argument);
    return spelled.mid(spelled.startsWith(QLatin1String("--")) ? 2 : 1);
}

} // namespace

CommandLine::CommandLine(const QString &program, const char *usage) : program(program), usage(usage)
{
    // "-size" is the option "size", not the letters s, i, z and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), helpName}));
    parser.addOption(QCommandLineOption(versionName));
}

void CommandLine::addFlag(const QString &name)
{
    parser.addOption(QCommandLineOption(name));
}

void CommandLine::addValueOption(const QStringList &names, const QString &valueName)
{
    parser.addOption(QCommandLineOption(names, QString(), valueName));
    // Each alias goes in, so that valueProblem() skips the value after "-o" just as after
    // "--output".
    for (const QString &name : names)
        valueOptions.insert(name);
}

bool CommandLine::parse(const QStringList &arguments)
{
    // QCommandLineParser takes the first element for the program's name and skips it; without it
    // the first real argument would be lost.
    const bool parsed = parser.parse(QStringList(program) + arguments);
    if (parser.isSet(helpName)) {
        std::fputs(usage, stdout);
        code = 0;
    } else if (parser.isSet(versionName)) {
        std::printf("%s\n", qPrintable(versionText()));
        code = 0;
    } else if (!parsed) {
        code = usageError(refusal(arguments));
    } else {
        return true;
    }
    return false;
}

bool CommandLine::isSet(const QString &name) const
{
    return parser.isSet(name);
}

QString CommandLine::value(const QString &name) const
{
    return parser.value(name);
}

QStringList CommandLine::positionalArguments() const
{
    return parser.positionalArguments();
}

int CommandLine::usageError(const QString &message) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(message));
    return usageError();
}

int CommandLine::usageError() const
{
    std::fputs(usage, stderr);
    return 2;
}

int CommandLine::fail(const QString &message) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(message));
    return 1;
}

QString CommandLine::versionText() const
{
    return QStringLiteral("%1 %2 (Qt %3)")
        .arg(program.section(QLatin1Char(' '), 0, 0), QLatin1String(KELVORA_VERSION_TEXT),
             QLatin1String(qVersion()));
}

// What the parser refused, in the program's words: the option named as the user spelled it.
QString CommandLine::refusal(const QStringList &arguments) const
{
    // Unknown names come first because valueProblem() takes a name missing from valueOptions for a
    // flag: "--bogus=1" would be reported as taking no value.
    if (!parser.unknownOptionNames().isEmpty())
        return unknownOption(arguments);
    const QString problem = valueProblem(arguments);
    return problem.isEmpty() ? parser.errorText() : problem;
}

QString CommandLine::unknownOption(const QStringList &arguments) const
{
    const QString name = parser.unknownOptionNames().constFirst();
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (isOptionLike(argument) && optionName(argument) == name)
            return QStringLiteral("unknown option '%1'").arg(spelling(argument));
    }
    return QStringLiteral("unknown option '%1'").arg(name);
}

// Walks the arguments as the parser does: an option that takes a value and has no '=' takes
// the next argument, whatever it is.
QString CommandLine::valueProblem(const QStringList &arguments) const
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!isOptionLike(argument))
            continue;
        const bool takesValue = valueOptions.contains(optionName(argument));
        const bool assigned = argument.contains(QLatin1Char('='));
        // The increment runs only for a value option without '='. In "--size -x" it moves i onto
        // "-x", which is then not examined as an option; if i reaches the end, the option came
        // last and has no value. `argument` still refers to the option, as it was bound before the
        // step.
        if (takesValue && !assigned && ++i == arguments.size())
            return QStringLiteral("%1 needs a value").arg(argument);
        if (!takesValue && assigned)
            return QStringLiteral("%1 takes no value").arg(spelling(argument));
    }
    return {};
}
