#include "util/mtimeconvert.h"

#include "internal/datetimetext_p.h"

#include <QDateTime>
#include <QLocale>
#include <limits>

namespace {

QString chosen(const QString *format, const QString &fallback)
{
    return format ? *format : fallback;
}

// What QDateTime::toTime_t() gives: the seconds since the epoch, or 4294967295 for an invalid
// date-time and for one outside the range of an unsigned 32-bit count.
unsigned int toSecondTime(const QDateTime &dateTime)
{
    constexpr unsigned int invalid = std::numeric_limits<unsigned int>::max();
    if (!dateTime.isValid())
        return invalid;
    const qint64 seconds = dateTime.toSecsSinceEpoch();
    return seconds < 0 || seconds > qint64(invalid) ? invalid : unsigned(seconds);
}

QString localText(unsigned int seconds, const QString &format)
{
    return kelvora::internal::dateTimeText(
        QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime), format);
}

unsigned int localSeconds(const QString &text, const QString &format)
{
    return toSecondTime(kelvora::internal::dateTimeFromText(text, format));
}

// The decimal digits of the value, with leading zeros up to at least `width` digits.
QString zeroPadded(quint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Inserts at the index, or appends when the text is shorter than that.
void insertAt(QString &text, int index, const QString &part)
{
    text.insert(qMin(index, text.size()), part);
}

// The run of a letter: it starts at the letter's first occurrence (index -1 when there is
// none) and is as long as the letter's count in the whole format.
struct Run
{
    int index;
    int length;
};

Run findRun(const QString &format, QChar letter)
{
    const int index = int(format.indexOf(letter));
    return {index, index < 0 ? 0 : int(format.count(letter))};
}

QString runText(const QString &format, const Run &run)
{
    return format.mid(run.index, run.length);
}

// True when the run's characters are all its letter, that is the letters form one run.
bool isUnbroken(const QString &format, const Run &run, QChar letter)
{
    return runText(format, run).count(letter) == run.length;
}

// The formats that a null format argument selects.
QString secondsFormat()
{
    return QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

QString millisecondsFormat()
{
    return QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
}

QString durationFormat()
{
    return QStringLiteral("dddd-hh:mm:ss");
}

const QChar msLetter = QLatin1Char('z');
const QChar dayLetter = QLatin1Char('d');

} // namespace

void MTimeConvert::stime_to_string(unsigned int seconds, QString &text, const QString *format)
{
    text = localText(seconds, chosen(format, secondsFormat()));
}

void MTimeConvert::string_to_stime(const QString &text, unsigned int &seconds,
                                   const QString *format)
{
    seconds = localSeconds(text, chosen(format, secondsFormat()));
}

void MTimeConvert::time_to_string(quint64 milliseconds, QString &text, const QString *format)
{
    QString f = chosen(format, millisecondsFormat());
    const Run run = findRun(f, msLetter);
    if (run.index >= 0)
        f.remove(runText(f, run));
    stime_to_string(unsigned(milliseconds / 1000), text, &f);
    if (run.index >= 1)
        insertAt(text, run.index, zeroPadded(milliseconds % 1000, run.length));
}

bool MTimeConvert::string_to_time(const QString &text, quint64 &milliseconds, const QString *format)
{
    QString t = text;
    QString f = chosen(format, millisecondsFormat());
    QString msText;
    const Run run = findRun(f, msLetter);
    if (run.index >= 1) {
        const QChar separator = f.at(run.index - 1);
        f.remove(runText(f, run));
        const int cut = int(t.lastIndexOf(separator)) + 1;
        msText = t.mid(cut);
        t.truncate(cut);
    }
    unsigned int seconds = 0;
    string_to_stime(t, seconds, &f);
    milliseconds = quint64(seconds) * 1000 + msText.toUInt(nullptr, 10);
    return true;
}

void MTimeConvert::rtime_to_string(unsigned int seconds, QString &text, const QString *format)
{
    const QTime time(int(seconds / 3600 % 24), int(seconds / 60 % 60), int(seconds % 60));
    const QString f = chosen(format, durationFormat());
    QString timeFormat = f;
    const Run run = findRun(f, dayLetter);
    int dayWidth = run.length;
    if (run.index >= 0 && isUnbroken(f, run, dayLetter)) {
        timeFormat.remove(runText(f, run));
    } else if (run.index >= 0) {
        dayWidth = 4;
        timeFormat = QStringLiteral("-hh:mm:ss");
    }
    text = QLocale::c().toString(time, timeFormat);
    if (run.index >= 0)
        insertAt(text, run.index, zeroPadded(seconds / 86400, dayWidth));
}

bool MTimeConvert::string_to_rtime(const QString &text, unsigned int &seconds,
                                   const QString *format)
{
    seconds = 0;
    QString t = text;
    const QString f = chosen(format, durationFormat());
    QString timeFormat = f;
    quint64 days = 0;
    const Run run = findRun(f, dayLetter);
    if (run.index >= 0) {
        const int runEnd = run.index + run.length;
        int dayEnd;
        if (isUnbroken(f, run, dayLetter)) {
            dayEnd = runEnd < f.size() ? int(t.indexOf(f.at(runEnd))) : -1;
            timeFormat.remove(runText(f, run));
        } else {
            dayEnd = int(t.indexOf(QLatin1Char('-')));
            timeFormat = QStringLiteral("hh:mm:ss");
        }
        bool ok = false;
        days = (dayEnd < 0 ? t : t.left(dayEnd)).toUInt(&ok, 10);
        if (!ok)
            return false;
        t = t.mid(runEnd);
    }
    // Qt 5 reports -1 for every part of an invalid time; such a time part counts as 00:00:00.
    const QTime parsed = QLocale::c().toTime(t, timeFormat);
    const QTime time = parsed.isValid() ? parsed : QTime(0, 0);
    const quint64 total = quint64(time.second()) +
                          60 * (quint64(time.minute()) + 60 * (quint64(time.hour()) + 24 * days));
    seconds = unsigned(total);
    return true;
}
