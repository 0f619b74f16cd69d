#ifndef KELVORA_ALARMS_MALARMSTATISTICS_P_H
#define KELVORA_ALARMS_MALARMSTATISTICS_P_H

// The figures of MAlarmStatistics as the engine counts them: one entry per alarm, in the
// engine's order, and a count per window.

#include "alarms/malarmstatistics.h"

#include <QMap>
#include <QSharedData>
#include <QVector>

namespace kelvora::alarms {

class StatisticsData : public QSharedData
{
public:
    /// The figures of `statistics`, for the engine to count into; detaches them from copies.
    // cppcheck-suppress constParameter
    static StatisticsData &of(MAlarmStatistics &statistics) { return *statistics.d; }

    /// Sizes the figures for the alarms named `alarmNames`, every count 0.
    void reset(const QVector<QString> &alarmNames)
    {
        names = alarmNames;
        perAlarm = QVector<qint64>(names.size(), 0);
        chattering = QVector<bool>(names.size(), false);
        lastTwo = QVector<QPair<qint64, qint64>>(names.size(), {0, 0});
        windows.clear();
        standing = 0;
        total = 0;
    }

    /// Counts an activation of alarm `index` at `timeMs`.
    void activated(int index, qint64 timeMs)
    {
        qint64 &count = perAlarm[index];
        QPair<qint64, qint64> &last = lastTwo[index];
        if (count >= MAlarmStatistics::ChatterCount - 1 &&
            timeMs - last.first < MAlarmStatistics::ChatterSpan)
            chattering[index] = true;
        last = {last.second, timeMs};
        ++count;
        ++total;
        ++windows[MAlarmStatistics::windowStart(timeMs)];
    }

    QVector<QString> names;
    QVector<qint64> perAlarm;
    QVector<bool> chattering;
    // The times of the two latest activations of each alarm, the older first.
    QVector<QPair<qint64, qint64>> lastTwo;
    QMap<qint64, int> windows;
    int standing = 0;
    qint64 total = 0;
};

} // namespace kelvora::alarms

#endif
