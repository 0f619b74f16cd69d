/*
 * Converts between numbers and local times or durations, one conversion per call. runTime() checks
 * the argument count, finds the conversion in a table and passes it the value with a pointer to
 * the format, null when none was given. Numbers are checked before the library sees them, while
 * texts are judged afterwards by what the library returned. A value that does not convert gives
 * exit code 1, and a wrong call gives 2 with the usage text.
 */
#include "commands.h"

#include "util/mtimeconvert.h"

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
    "of d for the days; the other letters are those of QDateTime.\n";

void printLine(const QString &text)
{
    // The bytes are UTF-8 whatever the locale; the temporary array lives until printf() has
    // returned.
    std::printf("%s\n", text.toUtf8().constData());
}

// Returns the exit code, so that a conversion can report and leave in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "kelvora-tool time: %s\n", message.toUtf8().constData());
    return 1;
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Names the format in an error message: the user's own in quotes, or the given description of the
// default when the pointer is null.
QString formatName(const QString *format, const char *fallback)
{
    return format ? quoted(*format) : QString::fromLatin1(fallback);
}

int notANumber(const QString &value)
{
    return fail(quoted(value) + QStringLiteral(" is not an unsigned decimal number"));
}

int stimeToText(const QString &value, const QString *format)
{
    bool ok = false;
    // A minus sign or a number above 4294967295 also clears `ok`, so nothing is wrapped around
    // silently.
    const unsigned int seconds = value.toUInt(&ok, 10);
    if (!ok)
        return notANumber(value);
    QString text;
    MTimeConvert::stime_to_string(seconds, text, format);
    printLine(text);
    return 0;
}

// The conversions give 4294967295 seconds for a text that does not match its format.
int textToStime(const QString &value, const QString *format)
{
    unsigned int seconds = 0;
    MTimeConvert::string_to_stime(value, seconds, format);
    // The largest value doubles as the mark of a failed match, so 4294967294 is the last second
    // that can be printed.
    if (seconds == std::numeric_limits<unsigned int>::max())
        return fail(quoted(value) + QStringLiteral(" is not a local time from 1970 to 2106 in ") +
                    formatName(format, "the format yyyy-MM-dd hh:mm:ss"));
    printLine(QString::number(seconds));
    return 0;
}

int timeToText(const QString &value, const QString *format)
{
    bool ok = false;
    const quint64 milliseconds = value.toULongLong(&ok, 10);
    if (!ok)
        return notANumber(value);
    QString text;
    MTimeConvert::time_to_string(milliseconds, text, format);
    printLine(text);
    return 0;
}

int textToTime(const QString &value, const QString *format)
{
    quint64 milliseconds = 0;
    MTimeConvert::string_to_time(value, milliseconds, format);
    // The failure mark is compared in whole seconds: 4294967295000, the same with further
    // milliseconds, and anything larger are refused alike.
    if (milliseconds / 1000 >= std::numeric_limits<unsigned int>::max())
        return fail(quoted(value) + QStringLiteral(" is not a local time from 1970 to 2106 in ") +
                    formatName(format, "the format yyyy-MM-dd hh:mm:ss.zzz"));
    printLine(QString::number(milliseconds));
    return 0;
}

int rtimeToText(const QString &value, const QString *format)
{
    bool ok = false;
    const unsigned int seconds = value.toUInt(&ok, 10);
    if (!ok)
        return notANumber(value);
    QString text;
    MTimeConvert::rtime_to_string(seconds, text, format);
    printLine(text);
    return 0;
}

// The library reads an unmatched time part as 00:00:00; the tool insists that the duration
// it found writes back as the text it was given.
int textToRtime(const QString &value, const QString *format)
{
    unsigned int seconds = 0;
    QString back;
    const bool ok = MTimeConvert::string_to_rtime(value, seconds, format);
    MTimeConvert::rtime_to_string(seconds, back, format);
    // Both tests are needed: a text may be read as some duration and still be written back
    // differently, and then it is refused.
    if (!ok || back != value)
        return fail(quoted(value) + QStringLiteral(" is not a duration in ") +
                    formatName(format, "the format dddd-hh:mm:ss"));
    printLine(QString::number(seconds));
    return 0;
}

// One row of the conversion table; `format` is null when the default applies.
struct Conversion
{
    const char *name;
    int (*run)(const QString &value, const QString *format);
};

const Conversion conversions[] = {
    {"stime", stimeToText},     {"parse-stime", textToStime}, {"time", timeToText},
    {"parse-time", textToTime}, {"rtime", rtimeToText},       {"parse-rtime", textToRtime},
};

} // namespace

int runTime(const QStringList &args)
{
    if (!args.isEmpty() &&
        (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    // CONVERSION and VALUE are required and FORMAT is optional, hence two or three arguments.
    if (args.size() < 2 || args.size() > 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Without a third argument value(2) gives an empty string, so the count and not the text
    // decides below whether a pointer is passed. The string lives in this function, which covers
    // the whole call.
    const QString format = args.value(2);
    for (const Conversion &c : conversions) {
        if (args.first() == QLatin1String(c.name))
            return c.run(args.at(1), args.size() == 3 ? &format : nullptr);
    }
    std::fprintf(stderr, "kelvora-tool time: unknown conversion '%s'\n",
                 args.first().toUtf8().constData());
    std::fputs(usage, stderr);
    return 2;
}
