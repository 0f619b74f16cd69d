#ifndef KELVORA_UTIL_MTIMECONVERT_H
#define KELVORA_UTIL_MTIMECONVERT_H

#include "kelvora_export.h"

#include <QString>

/// Converts the three time encodings of plant data to and from text:
/// - second time: seconds since 1970-01-01 00:00:00 UTC, shown and read as local time,
///   default format "yyyy-MM-dd hh:mm:ss";
/// - millisecond time: milliseconds since the same instant, default "yyyy-MM-dd hh:mm:ss.zzz";
/// - relative time: a duration in seconds, default "dddd-hh:mm:ss".
/// Formats are those of QDateTime and QTime; in millisecond times a run of `z` stands for the
/// milliseconds and in relative times a run of `d` for the day count, which this class writes
/// and reads itself. Every function takes an optional format; null selects its default. The
/// caller's format is never changed. Texts are written and read in the C locale, whatever the
/// locale of the machine. The functions share no state.
class KELVORA_EXPORT MTimeConvert
{
public:
    /// Writes the local time of the seconds into text.
    static void stime_to_string(unsigned int seconds, QString &text,
                                const QString *format = nullptr);
    /// Reads a local time; seconds is always written, 4294967295 when the text is not a
    /// date-time of the format or lies outside the range of second times.
    static void string_to_stime(const QString &text, unsigned int &seconds,
                                const QString *format = nullptr);

    /// Writes the local time of the milliseconds; the `z` run's digits, at least as many as the
    /// run has letters, are inserted at the run's index in the format (appended when the text
    /// is shorter). A format starting with `z` gets no milliseconds.
    static void time_to_string(quint64 milliseconds, QString &text,
                               const QString *format = nullptr);
    /// Reads a millisecond time: the text after the last occurrence of the character before
    /// the `z` run is the count of milliseconds (0 when not a decimal number), the rest is read
    /// as a second time. Always returns true; milliseconds is always written.
    static bool string_to_time(const QString &text, quint64 &milliseconds,
                               const QString *format = nullptr);

    /// Writes the duration: the day count, zero-padded to the number of `d` letters, at the
    /// run's index, then hours (below 24), minutes and seconds by the rest of the format. When
    /// the format's `d` letters are not one unbroken run, the time part is -hh:mm:ss and the
    /// day count, four digits wide, goes at the index of the first `d`.
    static void rtime_to_string(unsigned int seconds, QString &text,
                                const QString *format = nullptr);
    /// Reads a duration. Returns false, with seconds 0, when the day text is not an unsigned
    /// decimal number. A time part that does not match the format counts as 00:00:00.
    static bool string_to_rtime(const QString &text, unsigned int &seconds,
                                const QString *format = nullptr);
};

#endif
