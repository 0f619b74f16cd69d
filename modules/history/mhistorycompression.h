#ifndef KELVORA_HISTORY_MHISTORYCOMPRESSION_H
#define KELVORA_HISTORY_MHISTORYCOMPRESSION_H

#include "kelvora_history_export.h"

#include <QSharedDataPointer>
#include <QString>

namespace kelvora::history {
class CompressionData;
}

/// How one tag's samples are compressed before they are stored: the method, the deviation a
/// stored curve may have from the raw samples, and the shortest and longest time between
/// stored points.
///
/// A plain setting: the setters take any value and isValid() says whether the whole holds
/// together; MHistoryCompressor and the history's settings table use valid settings only.
/// Copies are cheap and independent.
class KELVORA_HISTORY_EXPORT MHistoryCompression
{
public:
    /// What is stored of the raw samples.
    enum Method
    {
        None,        ///< every sample
        Deadband,    ///< a sample when the value leaves a band around the last stored one
        SwingingDoor ///< the ends of the straight lines that pass every sample closely
    };

    /// None, deviation 0 in the value's unit, span 0 to 100, no minimum or maximum interval.
    MHistoryCompression();
    /// A copy of `other`.
    MHistoryCompression(const MHistoryCompression &other);
    /// Makes this setting a copy of `other`.
    MHistoryCompression &operator=(const MHistoryCompression &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryCompression(MHistoryCompression &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryCompression &operator=(MHistoryCompression &&other) noexcept;
    ~MHistoryCompression();
    /// Exchanges this setting with `other`.
    void swap(MHistoryCompression &other) noexcept { d.swap(other.d); }

    /// True when every member equals that of `other`.
    bool operator==(const MHistoryCompression &other) const;
    /// True when any member differs from that of `other`.
    bool operator!=(const MHistoryCompression &other) const { return !(*this == other); }

    /// The method.
    Method method() const;
    /// Sets the method.
    void setMethod(Method method);
    /// The deviation: in the value's unit, or a percent of the span when isPercent().
    double deviation() const;
    /// Sets the deviation; it must be finite and 0 or more to be valid.
    void setDeviation(double deviation);
    /// Whether deviation() is a percent of the span (spanHigh() - spanLow()).
    bool isPercent() const;
    /// Sets whether deviation() is a percent of the span.
    void setPercent(bool percent);
    /// The low end of the tag's span (the range its values normally take).
    double spanLow() const;
    /// The high end of the tag's span.
    double spanHigh() const;
    /// Sets the span; with isPercent() `low` must be below `high` to be valid.
    void setSpan(double low, double high);
    /// The shortest time in ms between two samples taken, 0 for none: a sample closer than
    /// this to the sample taken before it is skipped unless its quality differs.
    qint64 minInterval() const;
    /// Sets the minimum interval in ms (0: none); it must be 0 or more to be valid.
    void setMinInterval(qint64 ms);
    /// The longest time in ms between two stored points, 0 for none; a longer time between
    /// two samples is a gap.
    qint64 maxInterval() const;
    /// Sets the maximum interval in ms (0: none); it must be 0 or more, and not below the
    /// minimum interval when both are set, to be valid.
    void setMaxInterval(qint64 ms);

    /// The deviation in the value's unit: deviation(), or deviation() / 100 of the span when
    /// isPercent().
    double absoluteDeviation() const;
    /// Whether the setting holds together: finite deviation and span, deviation 0 or more
    /// (also in the value's unit), span low below span high when isPercent(), intervals 0 or
    /// more, the minimum not above the maximum when both are set. When not, and `error` is not
    /// null, `*error` names the setting and why.
    bool isValid(QString *error = nullptr) const;

    /// The stored name of `method`: "none", "deadband" or "swinging-door".
    static QString methodName(Method method);
    /// Sets `*method` to the method stored as `name` and returns true; false, with `*method`
    /// unchanged, for a name that is none of methodName()'s. `method` must not be null.
    static bool methodFromName(const QString &name, Method *method);

private:
    QSharedDataPointer<kelvora::history::CompressionData> d;
};

Q_DECLARE_SHARED(MHistoryCompression)

#endif
