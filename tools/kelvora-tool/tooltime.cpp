/*
 * Reads a time argument, trying milliseconds first: 20240301 is a number, not a date.
 */
#include "tooltime.h"

QDateTime parseToolTime(const QString &text)
{
    bool isNumber = false;
    const qint64 ms = text.toLongLong(&isNumber);
    if (isNumber)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QDateTime::fromString(text, Qt::ISODate);
}
