#ifndef KELVORA_SQL_MHISTORYSAMPLE_H
#define KELVORA_SQL_MHISTORYSAMPLE_H

#include <QtGlobal>

/// One sample of a tag's history: a time, a value and how far the value can be trusted.
///
/// A plain value, cheap to copy; every writer of the history refuses a value that is not
/// finite and a quality outside Good..Bad.
struct MHistorySample
{
    /// How far the value can be trusted; the history stores these numbers (SMALLINT).
    enum Quality : quint8
    {
        Good = 0,  ///< measured and valid
        Stale = 1, ///< the last known value, not refreshed in time
        Bad = 2    ///< not to be trusted
    };

    qint64 time = 0;        ///< milliseconds since 1970-01-01T00:00:00Z
    double value = 0.0;     ///< finite
    Quality quality = Good; ///< how far the value can be trusted
};

Q_DECLARE_TYPEINFO(MHistorySample, Q_PRIMITIVE_TYPE);

/// Whether `a` and `b` have the same time, value and quality.
inline bool operator==(const MHistorySample &a, const MHistorySample &b)
{
    return a.time == b.time && a.value == b.value && a.quality == b.quality;
}

/// Whether `a` and `b` differ in time, value or quality.
inline bool operator!=(const MHistorySample &a, const MHistorySample &b)
{
    return !(a == b);
}

#endif
