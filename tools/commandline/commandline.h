#ifndef KELVORA_TOOLS_COMMANDLINE_H
#define KELVORA_TOOLS_COMMANDLINE_H

// The command line of a program or of one of kelvora-tool's commands, read with
// QCommandLineParser, and the messages the program prints for the user.

#include <QCommandLineParser>
#include <QSet>
#include <QString>
#include <QStringList>

/// One program's or command's command line: the options it takes besides --help (-h) and
/// --version, which every one answers, and the positional arguments around them. Arguments
/// after "--" are positional whatever they begin with; an option may come after a positional
/// argument. Messages go to standard error and start with the program's name as given to the
/// constructor ("kelvora-tool color", "kelvora-panel"). Exit codes: 0 after --help or
/// --version, 1 for a failure (fail()), 2 for a usage error (usageError()).
class CommandLine
{
public:
    /// A command line of `program` whose --help prints `usage` (which the object does not own:
    /// a text of static storage).
    CommandLine(const QString &program, const char *usage);

    /// Adds an option that takes no value, such as "stream" for --stream.
    void addFlag(const QString &name);
    /// Adds an option that takes a value, given as the next argument or after '=':
    /// "--size 800x600" or "--size=800x600". Several names (such as "o" and "output") name
    /// one option; a name of one letter is given as -o, the others with two dashes (one
    /// works too).
    void addValueOption(const QStringList &names, const QString &valueName);

    /// Reads `arguments`, those after the program's or the command's name. True when the
    /// program goes on with them; false when it is to exit with exitCode(): --help printed the
    /// usage on standard output or --version the version (exit code 0), even beside a bad
    /// argument, or an unknown option, an option without its value or a value given to a flag
    /// was reported with the usage (exit code 2).
    bool parse(const QStringList &arguments);
    /// The exit code after parse() returned false; 0 before.
    int exitCode() const { return code; }

    /// Whether the option named `name` was given.
    bool isSet(const QString &name) const;
    /// The value of the option named `name`, its last when it was given more than once; empty
    /// when it was not given.
    QString value(const QString &name) const;
    /// The arguments that are not options or their values, in their order.
    QStringList positionalArguments() const;

    /// Prints "PROGRAM: MESSAGE" and then the usage on standard error; returns 2.
    int usageError(const QString &message) const;
    /// Prints the usage on standard error; returns 2.
    int usageError() const;
    /// Prints "PROGRAM: MESSAGE" on standard error; returns 1.
    int fail(const QString &message) const;

    /// The line --version prints: the program's first word, the project's version and Qt's,
    /// as in "kelvora-tool 0.4.0 (Qt 5.15.8)".
    QString versionText() const;

private:
    QString refusal(const QStringList &arguments) const;
    QString unknownOption(const QStringList &arguments) const;
    QString valueProblem(const QStringList &arguments) const;

    QString program;
    const char *usage;
    QCommandLineParser parser;
    QSet<QString> valueOptions;
    int code = 0;
};

#endif
