/*
 * Converts between numbers and text for second times, millisecond times and durations, one
 * conversion per run. runTime looks up the conversion by name in a table and calls its function
 * with the value and an optional format, where a null format means the default one. Conversions to
 * text share toText, which checks the number's range before the library sees it. Conversions from
 * text share printReading, after each has decided in its own way whether the library could read
 * the text. Results go to standard output and failures through the command line object, whose
 * result becomes the exit code.
 */
#include "commandline.h"
#include "commands.h"

#include "util/mtimeconvert.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const char usage[] =
    "usage: kelvora-tool time CONVERSION VALUE [FORMAT]\n"
    "conversions (local time zone; FORMAT defaults as shown):\n"
    "  stime SECONDS            seconds since 1970 UTC to text   (yyyy-MM-dd hh:mm:ss)\n"
    "  parse-stime TEXT         text to seconds since 1970 UTC\n"
    "  time MILLISECONDS        milliseconds since 1970 UTC to text (yyyy-MM-dd hh:mm:ss.zzz)\n"
    "  parse-time TEXT          text to milliseconds since 1970 UTC\n"
    "  rtime SECONDS            a duration in seconds to text    (dddd-hh:mm:ss)\n"
    "  parse-rtime TEXT         text to a duration in seconds\n"
    "In millisecond formats a run of z stands for the milliseconds, in duration formats a run\n"
    "of d for the days; the other letters are those of QDateTime. A VALUE or FORMAT that\n"
    "begins with - is given after --.\n";

void printLine(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Used only in error messages: a format the user gave is quoted, and a null pointer names the
// default instead.
QString formatName(const QString *format, const char *defaultFormat)
{
    return format ? quoted(*format) : QStringLiteral("the format ") + QLatin1String(defaultFormat);
}

// toULongLong fails alike for text that is no number and for a number that is too large; this
// tells them apart. "18446744073709551616" is all digits and gets the out of range message, while
// "12a" is called not a number.
bool isDecimal(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Reads the value as an unsigned decimal number and prints its text. Values beyond `largest`
// are refused: the conversion would keep only part of them and print another time.
template <typename Value>
int toText(const CommandLine &line, const QString &value, const QString *format, quint64 largest,
           const char *what, void (*convert)(Value, QString &, const QString *))
{
    bool ok = false;
    const quint64 number = value.toULongLong(&ok, 10);
    if (!ok && !isDecimal(value))
        return line.fail(quoted(value) + QStringLiteral(" is not an unsigned decimal number"));
    if (!ok || number > largest)
        return line.fail(QStringLiteral("%1 is out of range: the largest %2 is %3")
                             .arg(quoted(value), QLatin1String(what))
                             .arg(largest));
    QString text;
    // The range test must come before this cast, which could otherwise drop high bits. Value is
    // deduced from the parameter type of the conversion passed in.
    convert(Value(number), text, format);
    printLine(text);
    return 0;
}

// Kept as quint64 so that the millisecond limit computed from it does not wrap in 32 bits.
constexpr quint64 largestSeconds = std::numeric_limits<unsigned int>::max();

int stimeToText(const CommandLine &line, const QString &value, const QString *format)
{
    return toText(line, value, format, largestSeconds, "second time",
                  MTimeConvert::stime_to_string);
}

// The conversion keeps the low 32 bits of the seconds: beyond 4294967295999 ms it would print
// a time before 2106.
int timeToText(const CommandLine &line, const QString &value, const QString *format)
{
    // Adding 999 admits the whole of the last second: 4294967295999 ms still has 4294967295 full
    // seconds, and one millisecond more would need another.
    return toText(line, value, format, largestSeconds * 1000 + 999, "millisecond time",
                  MTimeConvert::time_to_string);
}

int rtimeToText(const CommandLine &line, const QString &value, const QString *format)
{
    return toText(line, value, format, largestSeconds, "duration", MTimeConvert::rtime_to_string);
}

// Prints the number read from the text, or says what the text is not.
int printReading(const CommandLine &line, bool readable, quint64 number, const QString &value,
                 const char *what, const QString *format, const char *defaultFormat)
{
    if (!readable)
        return line.fail(quoted(value) + QStringLiteral(" is not ") + QLatin1String(what) +
                         QStringLiteral(" in ") + formatName(format, defaultFormat));
    printLine(QString::number(number));
    return 0;
}

const char localTime[] = "a local time from 1970 to 2106";
// The same number as largestSeconds, but here it marks a failed reading, so no text can be read as
// that second.
constexpr unsigned int unreadableSeconds = std::numeric_limits<unsigned int>::max();

// The conversions give 4294967295 seconds for a text that does not match its format.
int textToStime(const CommandLine &line, const QString &value, const QString *format)
{
    unsigned int seconds = 0;
    MTimeConvert::string_to_stime(value, seconds, format);
    return printReading(line, seconds != unreadableSeconds, seconds, value, localTime, format,
                        "yyyy-MM-dd hh:mm:ss");
}

int textToTime(const CommandLine &line, const QString &value, const QString *format)
{
    quint64 milliseconds = 0;
    MTimeConvert::string_to_time(value, milliseconds, format);
    // The division drops the milliseconds, so the whole last second counts as unreadable:
    // 4294967294999 gives 4294967294 and passes, 4294967295000 gives 4294967295 and does not.
    // Larger results are refused as well.
    return printReading(line, milliseconds / 1000 < unreadableSeconds, milliseconds, value,
                        localTime, format, "yyyy-MM-dd hh:mm:ss.zzz");
}

// The library reads an unmatched time part as 00:00:00; the tool insists that the duration
// it found writes back as the text it was given.
int textToRtime(const CommandLine &line, const QString &value, const QString *format)
{
    unsigned int seconds = 0;
    QString back;
    const bool ok = MTimeConvert::string_to_rtime(value, seconds, format);
    // Writing back must use the same format as reading, or a good text would differ too. A text
    // whose time part was not matched comes back with 00:00:00 in its place, differs from the
    // value and is refused.
    MTimeConvert::rtime_to_string(seconds, back, format);
    return printReading(line, ok && back == value, seconds, value, "a duration", format,
                        "dddd-hh:mm:ss");
}

struct Conversion
{
    const char *name;
    int (*run)(const CommandLine &line, const QString &value, const QString *format);
};

// The names must agree with those in the usage text, as runTime compares them exactly, including
// case.
const Conversion conversions[] = {
    {"stime", stimeToText},     {"parse-stime", textToStime}, {"time", timeToText},
    {"parse-time", textToTime}, {"rtime", rtimeToText},       {"parse-rtime", textToRtime},
};

} // namespace

int runTime(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool time"), usage);
    if (!line.parse(args))
        return line.exitCode();
    const QStringList values = line.positionalArguments();
    if (values.size() < 2 || values.size() > 3)
        return line.usageError();
    // The number of arguments, not an empty string, decides whether a format was given, so an
    // explicitly empty FORMAT is still passed on. The string lives here until the conversion
    // returns, because only its address is handed over.
    const QString format = values.value(2);
    for (const Conversion &c : conversions) {
        if (values.first() == QLatin1String(c.name))
            return c.run(line, values.at(1), values.size() == 3 ? &format : nullptr);
    }
    return line.usageError(QStringLiteral("unknown conversion '%1'").arg(values.first()));
}
