/*
 * Answers queries on alarm activation figures kept in a shared StatisticsData block. That block is
 * filled through StatisticsData itself; the methods here only read it, finding per-alarm figures
 * by position in the name list and window figures by the window's start time. Copying, moving and
 * destruction are defaulted here because QSharedDataPointer needs the complete StatisticsData type
 * for them.
 */
#include "alarms/malarmstatistics.h"

#include "malarmstatistics_p.h"

using kelvora::alarms::StatisticsData;

MAlarmStatistics::MAlarmStatistics() : d(new StatisticsData) {}

MAlarmStatistics::MAlarmStatistics(const MAlarmStatistics &other) = default;

MAlarmStatistics &MAlarmStatistics::operator=(const MAlarmStatistics &other) = default;

MAlarmStatistics::MAlarmStatistics(MAlarmStatistics &&other) noexcept = default;

MAlarmStatistics &MAlarmStatistics::operator=(MAlarmStatistics &&other) noexcept = default;

MAlarmStatistics::~MAlarmStatistics() = default;

qint64 MAlarmStatistics::activations(const QString &alarm) const
{
    // The position in names is also the index into perAlarm; indexOf gives -1 for an unknown name.
    const int i = int(d->names.indexOf(alarm));
    return i < 0 ? 0 : d->perAlarm.at(i);
}

qint64 MAlarmStatistics::totalActivations() const
{
    return d->total;
}

int MAlarmStatistics::activationsInWindow(qint64 windowStartMs) const
{
    return d->windows.value(windowStart(windowStartMs), 0);
}

QVector<qint64> MAlarmStatistics::windows() const
{
    return d->windows.keys().toVector();
}

QVector<qint64> MAlarmStatistics::floodWindows() const
{
    QVector<qint64> floods;
    for (auto it = d->windows.cbegin(); it != d->windows.cend(); ++it) {
        if (it.value() > FloodLimit)
            floods.append(it.key());
    }
    return floods;
}

int MAlarmStatistics::standingCount() const
{
    return d->standing;
}

QStringList MAlarmStatistics::chatteringAlarms() const
{
    QStringList names;
    for (int i = 0; i < d->names.size(); ++i) {
        if (d->chattering.at(i))
            names.append(d->names.at(i));
    }
    return names;
}

qint64 MAlarmStatistics::windowStart(qint64 timeMs)
{
    // The remainder takes the sign of timeMs, so a time before 1970 needs one more window taken
    // off: -1 gives rest -1 and start -600000, while 600001 gives rest 1 and start 600000.
    const qint64 rest = timeMs % WindowLength;
    return rest < 0 ? timeMs - rest - WindowLength : timeMs - rest;
}
