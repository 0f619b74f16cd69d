#ifndef KELVORA_INTERNAL_DATETIMETEXT_P_H
#define KELVORA_INTERNAL_DATETIMETEXT_P_H

// Date-times as text: the form stored files carry, and the texts of a date-time format. Not
// part of the public interface.

#include <QDateTime>
#include <QString>

namespace kelvora::internal {

// The text a date-time is persisted as: ISO 8601 (QDateTime::toString with Qt::ISODate), an
// empty text for a null date-time.
QString dateTimeText(const QDateTime &dateTime);
// A date-time from that text; any other text gives an invalid date-time.
QDateTime dateTimeFromText(const QString &text);

// The text of a date-time in a format of QDateTime's letters, as Qt's formatting in the C
// locale writes it. Formats of fixed-width fields take a fast path with the same output.
QString dateTimeText(const QDateTime &dateTime, const QString &format);
// The local date-time that Qt's parser in the C locale reads from a text in that format. A
// text that the fast path reads gives the same date-time; texts that name no single local
// time (such as times skipped by a daylight-saving change) are left to Qt's parser.
QDateTime dateTimeFromText(const QString &text, const QString &format);

} // namespace kelvora::internal

#endif
