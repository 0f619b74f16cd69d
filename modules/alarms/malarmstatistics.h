#ifndef KELVORA_ALARMS_MALARMSTATISTICS_H
#define KELVORA_ALARMS_MALARMSTATISTICS_H

#include "kelvora_alarms_export.h"

#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kelvora::alarms {
class StatisticsData;
}

/// The alarm system's performance figures, as an engine counts them from its events.
///
/// An activation is a change of an alarm's shown state to unacknowledged: a new
/// annunciation. Activations are counted per alarm and per window of 10 minutes aligned to
/// multiples of `WindowLength` ms since 1970; a window with more than `FloodLimit`
/// activations is a flood. An alarm chatters when it has `ChatterCount` or more activations
/// within less than `ChatterSpan` ms. Standing alarms are those active now (unacknowledged
/// or acknowledged). Copies are cheap and independent.
class KELVORA_ALARMS_EXPORT MAlarmStatistics
{
public:
    /// The length of a counting window: 10 minutes.
    static constexpr qint64 WindowLength = 600000;
    /// A window with more activations than this is a flood.
    static constexpr int FloodLimit = 10;
    /// An alarm with this many activations within ChatterSpan chatters.
    static constexpr int ChatterCount = 3;
    /// The span within which ChatterCount activations make an alarm chatter: 60 s.
    static constexpr qint64 ChatterSpan = 60000;

    /// No activations, no standing alarms.
    MAlarmStatistics();
    /// A copy of `other`.
    MAlarmStatistics(const MAlarmStatistics &other);
    /// Makes these figures a copy of `other`.
    MAlarmStatistics &operator=(const MAlarmStatistics &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmStatistics(MAlarmStatistics &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmStatistics &operator=(MAlarmStatistics &&other) noexcept;
    ~MAlarmStatistics();
    /// Exchanges these figures with `other`.
    void swap(MAlarmStatistics &other) noexcept { d.swap(other.d); }

    /// The activations of the alarm named `alarm`; 0 for an unknown one.
    qint64 activations(const QString &alarm) const;
    /// The activations of every alarm together.
    qint64 totalActivations() const;
    /// The activations in the window that starts at `windowStartMs`, a multiple of
    /// WindowLength (any other time counts the window it falls in).
    int activationsInWindow(qint64 windowStartMs) const;
    /// The starts of the windows that hold at least one activation, in time order.
    QVector<qint64> windows() const;
    /// The starts of the windows with more than FloodLimit activations, in time order.
    QVector<qint64> floodWindows() const;
    /// The number of alarms active now: unacknowledged or acknowledged.
    int standingCount() const;
    /// The names of the alarms that chattered at any time, in the engine's order.
    QStringList chatteringAlarms() const;

    /// The start of the window `timeMs` falls in.
    static qint64 windowStart(qint64 timeMs);

private:
    friend class kelvora::alarms::StatisticsData;
    QSharedDataPointer<kelvora::alarms::StatisticsData> d;
};

Q_DECLARE_SHARED(MAlarmStatistics)

#endif
