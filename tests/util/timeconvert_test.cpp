/*
 * Converts second times, millisecond times and durations to text and back with MTimeConvert,
 * mostly from tables of expected values. A row holds one result for UTC and one for Asia/Shanghai,
 * and inZone picks the one that fits TZ; durations do not depend on the zone. A null format in a
 * row stands for the default format, which withFormat turns into a null pointer. One test takes
 * its expected values from Qt itself, and the last two check round trips and that the caller's
 * format is left alone.
 */
#include "util/mtimeconvert.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The expected texts are given for two zones: UTC and Asia/Shanghai (UTC+8, with daylight
// saving at UTC+9 in the summers of 1986 to 1991). A run without TZ uses UTC; CTest runs the
// program a second time under Asia/Shanghai and an Arabic system locale.
[[maybe_unused]] const bool zoneChosen = [] {
    // Runs during static initialisation, so TZ is set before main starts and before a test
    // converts its first time. An empty TZ counts as unset.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "UTC");
    return true;
}();

bool inShanghai()
{
    return qgetenv("TZ") == "Asia/Shanghai";
}

// Both columns must have the same type, since T is deduced from the two arguments together.
template <typename T> T inZone(T utc, T shanghai)
{
    return inShanghai() ? shanghai : utc;
}

// The mark for unreadable text, 4294967295. It is also a second count that can be written as text,
// in 2106, so a result equal to it cannot be told from a failure.
constexpr unsigned int invalidSeconds = std::numeric_limits<unsigned int>::max();

// Every test runs with an Arabic default locale, whose digits and day-period markers differ
// from the C locale's, so that texts that follow the locale show up.
class TimeConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QByteArray zone = qgetenv("TZ");
        // Under another zone the tables would be wrong, so the tests are skipped instead of
        // failing.
        if (zone != "UTC" && zone != "Asia/Shanghai")
            GTEST_SKIP() << "expected texts are given for UTC and Asia/Shanghai only";
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    }
    // The default locale belongs to the whole process, so it is set back to C for code that runs
    // afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

struct SecondsText
{
    unsigned int seconds;
    const char *format; // null: the default format
    const char *utc;
    const char *shanghai;
};

// Calls a conversion with the row's format, or with a null pointer for the default.
template <typename Call> auto withFormat(const char *format, Call call)
{
    // f lives only until the call returns, so the conversion may use the pointer but not keep it.
    // An empty format still passes a pointer, to an empty string, and so stays distinct from the
    // default.
    const QString f = QString::fromUtf8(format);
    return call(format ? &f : nullptr);
}

// The text that a to-text conversion writes for the value with the row's format.
template <typename Value>
QString written(void (*convert)(Value, QString &, const QString *), Value value, const char *format)
{
    QString text;
    withFormat(format, [&](const QString *f) {
        convert(value, text, f);
        return 0;
    });
    return text;
}

TEST_F(TimeConvertTest, SecondTimeToText)
{
    // 583729200 falls into Shanghai's summer time: 03:00 UTC is 12:00 there, nine hours ahead and
    // not eight. The largest value shows that seconds are taken as unsigned. Day and month names
    // stay English under the Arabic default locale.
    const SecondsText rows[] = {
        {1000000000, nullptr, "2001-09-09 01:46:40", "2001-09-09 09:46:40"},
        {0, nullptr, "1970-01-01 00:00:00", "1970-01-01 08:00:00"},
        {4294967295u, nullptr, "2106-02-07 06:28:15", "2106-02-07 14:28:15"},
        {583729200, nullptr, "1988-07-01 03:00:00", "1988-07-01 12:00:00"},
        {1000000000, "dd.MM.yyyy hh:mm", "09.09.2001 01:46", "09.09.2001 09:46"},
        {1000000000, "yyyyMMddhhmmss", "20010909014640", "20010909094640"},
        {1000000000, "h:mm AP, ddd d MMM yy", "1:46 AM, Sun 9 Sep 01", "9:46 AM, Sun 9 Sep 01"},
        {1000000000, "'day' dd 'at' hh", "day 09 at 01", "day 09 at 09"},
        {1000000000, "", "", ""},
    };
    for (const SecondsText &row : rows) {
        EXPECT_EQ(written(MTimeConvert::stime_to_string, row.seconds, row.format),
                  QString::fromUtf8(inZone(row.utc, row.shanghai)))
            << row.seconds << " " << (row.format ? row.format : "(default)");
    }
}

struct TextSeconds
{
    const char *text;
    const char *format;
    unsigned int utc;
    unsigned int shanghai;
};

TEST_F(TimeConvertTest, TextToSecondTime)
{
    // A text names local time, so Shanghai gives 28800 seconds less: 1000000000 - 28800 =
    // 999971200. "2106-02-07 06:28:16" is 2^32 in UTC and does not fit, but in Shanghai it is
    // 4294938496 and does. Times before 1970, impossible dates and a trailing space give the
    // invalid mark.
    const TextSeconds rows[] = {
        {"2001-09-09 01:46:40", nullptr, 1000000000, 999971200},
        {"1988-07-01 12:00:00", nullptr, 583761600, 583729200},
        {"1970-01-01 08:00:00", nullptr, 28800, 0},
        {"2106-02-07 06:28:16", nullptr, invalidSeconds, 4294938496u},
        {"1969-12-31 23:59:59", nullptr, invalidSeconds, invalidSeconds},
        {"2001-02-30 00:00:00", nullptr, invalidSeconds, invalidSeconds},
        {"2001-09-09 24:00:00", nullptr, invalidSeconds, invalidSeconds},
        {"2001-09-09 01:46:40 ", nullptr, invalidSeconds, invalidSeconds},
        {"", nullptr, invalidSeconds, invalidSeconds},
        {"01.09.2001 13:46", "dd.MM.yyyy hh:mm", 999351960, 999323160},
        {"1:46 PM, 1 Sep 2001", "h:mm AP, d MMM yyyy", 999351960, 999323160},
    };
    for (const TextSeconds &row : rows) {
        // A start value that no row expects shows that a failed conversion writes the invalid mark
        // instead of leaving the variable untouched.
        unsigned int seconds = 12345;
        withFormat(row.format, [&](const QString *f) {
            MTimeConvert::string_to_stime(QString::fromUtf8(row.text), seconds, f);
            return true;
        });
        EXPECT_EQ(seconds, inZone(row.utc, row.shanghai)) << row.text;
    }
}

// The fixed-width formats are written and read without Qt's general machinery: compare
// with Qt's own conversion in the C locale, across daylight-saving changes and with texts
// that name no local time or two.
TEST_F(TimeConvertTest, AgreesWithQtDateTime)
{
    const QString formats[] = {QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyyMMdd"),
                               QStringLiteral("hh:mm:ss"), QStringLiteral("ss-mm-hh dd/MM/yyyy")};
    // 515527200 is the start of Shanghai's summer time in 1986, when 02:00 became 03:00. At
    // 527014800 it ended and 02:00 became 01:00 again, so the instants on both sides of it cover
    // the repeated hour.
    const unsigned int instants[] = {0,         515527199, 515527200, 527014799,
                                     527014800, 527018400, 999999999, 4294967295u};
    for (const QString &format : formats) {
        for (unsigned int seconds : instants) {
            const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
            QString text;
            MTimeConvert::stime_to_string(seconds, text, &format);
            EXPECT_EQ(text, QLocale::c().toString(local, format)) << seconds;
        }
    }
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // In Shanghai, 02:30 on 4 May 1986 was skipped and 01:30 on 14 September came twice. The
    // expected values come from Qt at run time, so these cases follow whatever the Qt in use
    // decides. The others try a one-digit month, a wrong separator, a year before 1970 and a stray
    // letter.
    const char *texts[] = {"1986-05-04 02:30:00", "1986-09-14 00:30:00", "1986-09-14 01:30:00",
                           "2001-9-09 01:46:40",  "2001-09-09T01:46:40", "0999-01-01 00:00:00",
                           "2001-09-09 01:46:4x"};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        const QDateTime qt = QLocale::c().toDateTime(text, format);
        const qint64 expected = qt.isValid() ? qt.toSecsSinceEpoch() : qint64(invalidSeconds);
        unsigned int seconds = 0;
        MTimeConvert::string_to_stime(text, seconds, &format);
        // Qt reads a year such as 0999 as a negative count, which an unsigned result cannot hold;
        // it is expected to give the invalid mark.
        EXPECT_EQ(seconds, expected < 0 ? invalidSeconds : unsigned(expected)) << t;
    }
}

struct MillisecondsText
{
    quint64 milliseconds;
    const char *format;
    const char *utc;
    const char *shanghai;
};

TEST_F(TimeConvertTest, MillisecondTimeToText)
{
    // The length of the `z` run is a minimum width: 7 milliseconds give "7" for `z`, "007" for
    // `zzz` and "00007" for `zzzzz`, while `zz` does not shorten 123.
    const MillisecondsText rows[] = {
        {1000000000123, nullptr, "2001-09-09 01:46:40.123", "2001-09-09 09:46:40.123"},
        {1000000000007, nullptr, "2001-09-09 01:46:40.007", "2001-09-09 09:46:40.007"},
        {1000000000123, "hh:mm:ss.z", "01:46:40.123", "09:46:40.123"},
        {1000000000007, "hh:mm:ss.z", "01:46:40.7", "09:46:40.7"},
        {1000000000007, "ss.zzzzz", "40.00007", "40.00007"},
        {1000000000123, "hh:mm:ss", "01:46:40", "09:46:40"},
        // a format starting with `z` loses its run and gets no milliseconds
        {1000000000123, "zzz hh", " 01", " 09"},
        // the seconds are the low 32 bits of value / 1000
        {(quint64(1) << 32) * 1000 + 1000000000005, nullptr, "2001-09-09 01:46:40.005",
         "2001-09-09 09:46:40.005"},
        {std::numeric_limits<quint64>::max(), nullptr, "2010-04-15 05:45:19.615",
         "2010-04-15 13:45:19.615"},
        // the run's index lies beyond the text that the rest of the format writes
        {1000000000123, "'x'.zz", "x.123", "x.123"},
    };
    for (const MillisecondsText &row : rows) {
        EXPECT_EQ(written(MTimeConvert::time_to_string, row.milliseconds, row.format),
                  QString::fromUtf8(inZone(row.utc, row.shanghai)))
            << row.milliseconds;
    }
}

struct TextMilliseconds
{
    const char *text;
    const char *format;
    quint64 utc;
    quint64 shanghai;
};

TEST_F(TimeConvertTest, TextToMillisecondTime)
{
    // An unreadable date-time yields the seconds mark times 1000, and milliseconds that were read
    // are still added: "x.17" gives 4294967295017.
    const quint64 invalid = quint64(invalidSeconds) * 1000;
    // Digits after the point are a whole number of milliseconds, not a fraction: ".5" adds 5, and
    // ".1234" adds 1234 and so passes into the next second. Missing, unreadable or oversized
    // digits count as 0.
    const TextMilliseconds rows[] = {
        {"2001-09-09 01:46:40.123", nullptr, 1000000000123, 999971200123},
        {"2001-09-09 01:46:40.5", nullptr, 1000000000005, 999971200005},
        {"2001-09-09 01:46:40.1234", nullptr, 1000000001234, 999971201234},
        {"2001-09-09 01:46:40.", nullptr, 1000000000000, 999971200000},
        {"2001-09-09 01:46:40.abc", nullptr, 1000000000000, 999971200000},
        {"2001-09-09 01:46:40.99999999999", nullptr, 1000000000000, 999971200000},
        // without the separator all of the text is milliseconds and no date-time is left
        {"2001-09-09 01:46:40", nullptr, invalid, invalid},
        {"x.17", nullptr, invalid + 17, invalid + 17},
        {"2001-09-09 01:46:40", "yyyy-MM-dd hh:mm:ss", 1000000000000, 999971200000},
        {"", "", invalid, invalid},
    };
    for (const TextMilliseconds &row : rows) {
        quint64 milliseconds = 1;
        const bool ok = withFormat(row.format, [&](const QString *f) {
            return MTimeConvert::string_to_time(QString::fromUtf8(row.text), milliseconds, f);
        });
        // The result is true in each of these rows, even where the date-time is unreadable; that
        // case shows only in the value.
        EXPECT_TRUE(ok);
        EXPECT_EQ(milliseconds, inZone(row.utc, row.shanghai)) << row.text;
    }
}

// A format whose first letter is `z` goes unchanged to the date-time parser.
TEST_F(TimeConvertTest, LeadingMillisecondRunReadsWholeSeconds)
{
    const QString format = QStringLiteral("zyyyy-MM-dd");
    const QString text = QStringLiteral("02001-09-09");
    quint64 milliseconds = 1;
    unsigned int seconds = 0;
    MTimeConvert::string_to_time(text, milliseconds, &format);
    MTimeConvert::string_to_stime(text, seconds, &format);
    // Compares the two conversions with each other, not with a fixed number, so it holds whether
    // or not the parser accepts this format.
    EXPECT_EQ(milliseconds, quint64(seconds) * 1000);
}

struct DurationText
{
    unsigned int seconds;
    const char *format;
    const char *text;
};

TEST_F(TimeConvertTest, DurationToText)
{
    // 93784 is 86400 + 2 * 3600 + 3 * 60 + 4, that is 1 day and 02:03:04. The run of `d` sets the
    // minimum width of the day count, so `ddd` gives "001", while 49710 outgrows the default four
    // digits. A format without `d` drops the days.
    const DurationText rows[] = {
        {93784, nullptr, "0001-02:03:04"},
        {0, nullptr, "0000-00:00:00"},
        {4294967295u, nullptr, "49710-06:28:15"},
        {93784, "hh:mm:ss", "02:03:04"},
        {93784, "d hh:mm", "1 02:03"},
        {93784, "ddd", "001"},
        {93784, "hh:mm:ss dd", "02:03:04 01"},
        // `d` letters apart: four-digit days and the default time part
        {93784, "d-hh:mm:ss d", "0001-02:03:04"},
        {93784, "'x' dd", "x 01"},
        {93784, "", ""},
    };
    for (const DurationText &row : rows) {
        EXPECT_EQ(written(MTimeConvert::rtime_to_string, row.seconds, row.format),
                  QString::fromUtf8(row.text))
            << row.seconds;
    }
}

struct TextDuration
{
    const char *text;
    const char *format;
    bool ok;
    unsigned int seconds;
};

TEST_F(TimeConvertTest, TextToDuration)
{
    // Only the day count decides success: if it is unreadable or does not fit 32 bits, the result
    // is false and the seconds are 0. Without `d` in the format no day count is needed. In the
    // last row 4294967295 days act as -1 day, and 2^32 - 86400 + 1 = 4294880897.
    const TextDuration rows[] = {
        {"0001-02:03:04", nullptr, true, 93784},
        {"x-02:03:04", nullptr, false, 0},
        {"", nullptr, false, 0},
        {"4294967296-00:00:00", "dddddddddd-hh:mm:ss", false, 0},
        // an unreadable time part counts as 00:00:00, not as -1 hours, minutes and seconds
        {"49710-06:28:15", nullptr, true, 49710u * 86400},
        {"0000-99:99:99", nullptr, true, 0},
        {"5", nullptr, true, 5 * 86400},
        {"0001-02:03:04", "hh:mm:ss", true, 0},
        {"02:03:04", "hh:mm:ss", true, 7384},
        {"1 02:03", "d hh:mm", true, 93780},
        {"12", "dd", true, 12 * 86400},
        {"0001-02:03:04", "d-hh:mm:ss d", true, 86400},
        // the total wraps at 32 bits
        {"4294967295-00:00:01", "dddddddddd-hh:mm:ss", true, 4294880897u},
    };
    for (const TextDuration &row : rows) {
        // Starts at 1 so that the 0 expected on failure must have been written by the conversion.
        unsigned int seconds = 1;
        const bool ok = withFormat(row.format, [&](const QString *f) {
            return MTimeConvert::string_to_rtime(QString::fromUtf8(row.text), seconds, f);
        });
        EXPECT_EQ(ok, row.ok) << row.text;
        EXPECT_EQ(seconds, row.seconds) << row.text;
    }
}

TEST_F(TimeConvertTest, DefaultFormatsReadBack)
{
    // Stops one short of 4294967295, since that result would look the same as a failed conversion.
    const unsigned int seconds[] = {0, 1000000000, 583729200, 4294967294u};
    for (unsigned int s : seconds) {
        QString text;
        unsigned int back = 0;
        MTimeConvert::stime_to_string(s, text);
        MTimeConvert::string_to_stime(text, back);
        EXPECT_EQ(back, s) << qPrintable(text);

        quint64 milliseconds = 0;
        // The cast comes before the multiplication, which would otherwise wrap at 32 bits.
        MTimeConvert::time_to_string(quint64(s) * 1000 + 42, text);
        MTimeConvert::string_to_time(text, milliseconds);
        EXPECT_EQ(milliseconds, quint64(s) * 1000 + 42) << qPrintable(text);

        // Keeps the days below 10000. A count of five digits does not fit the default format on
        // reading and would lose its time part, as "49710-06:28:15" does in TextToDuration.
        MTimeConvert::rtime_to_string(s % (10000 * 86400), text);
        MTimeConvert::string_to_rtime(text, back);
        EXPECT_EQ(back, s % (10000 * 86400)) << qPrintable(text);
    }
}

TEST_F(TimeConvertTest, CallersFormatIsKept)
{
    const QString original = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
    QString format = original;
    QString text;
    quint64 milliseconds = 0;
    // The format has a `z` run, which needs handling apart from the date-time part; that work must
    // not show in the caller's string, which the next call uses again.
    MTimeConvert::time_to_string(1000000000123, text, &format);
    MTimeConvert::string_to_time(text, milliseconds, &format);
    EXPECT_EQ(format, original);
}

} // namespace
