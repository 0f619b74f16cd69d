/*
 * Converts date-times to text and back, either as ISO 8601 or in a given format, where a
 * FixedDateTimeFormat compiled for that call is tried first and Qt's C locale takes whatever it
 * refuses.
 */
#include "internal/datetimetext_p.h"

#include "internal/fixeddatetimeformat_p.h"

#include <QLocale>

namespace kelvora::internal {

QString dateTimeText(const QDateTime &dateTime)
{
    return dateTime.toString(Qt::ISODate);
}

QDateTime dateTimeFromText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

QString dateTimeText(const QDateTime &dateTime, const QString &format)
{
    FixedDateTimeFormat fixed;
    QString text;
    if (fixed.compile(format) && fixed.write(dateTime.date(), dateTime.time(), text))
        return text;
    return QLocale::c().toString(dateTime, format);
}

QDateTime dateTimeFromText(const QString &text, const QString &format)
{
    FixedDateTimeFormat fixed;
    QDate date;
    QTime time;
    if (fixed.compile(format) && fixed.read(text, date, time)) {
        const QDateTime dateTime(date, time, Qt::LocalTime);
        // For a local time that a clock change skips, QDateTime may be invalid or shifted, say
        // 02:30 to 03:30; the comparison catches both.
        if (dateTime.isValid() && dateTime.date() == date && dateTime.time() == time)
            return dateTime;
    }
    return QLocale::c().toDateTime(text, format);
}

} // namespace kelvora::internal
