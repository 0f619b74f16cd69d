#ifndef KELVORA_TOOL_TOOLTIME_H
#define KELVORA_TOOL_TOOLTIME_H

// The times the commands of kelvora-tool take on their command lines.

#include <QDateTime>
#include <QString>

/// The time `text` gives: a whole number of milliseconds since 1970-01-01 UTC, or an ISO date
/// and time (local time unless it has an offset or Z). Invalid for any other text.
QDateTime parseToolTime(const QString &text);

#endif
