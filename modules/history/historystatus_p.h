/*
 * Holds the history's status as plain values that the host compares to notice a change and copies
 * whole into the MHistoryStatus it hands out.
 */
#ifndef KELVORA_HISTORY_HISTORYSTATUS_P_H
#define KELVORA_HISTORY_HISTORYSTATUS_P_H

#include "history/mhistorystatus.h"

#include <QSharedData>
#include <QString>

namespace kelvora::history {

// The members of MHistoryStatus, as the history keeps them.
struct StatusFields
{
    // A field left out here could change with a flusher's report and no statusChanged() would
    // follow.
    bool operator==(const StatusFields &o) const
    {
        return storeReachable == o.storeReachable && queuedPoints == o.queuedPoints &&
               queuedSamples == o.queuedSamples && oldestQueuedTime == o.oldestQueuedTime &&
               lastFlushError == o.lastFlushError && spoolBytes == o.spoolBytes &&
               spoolLimit == o.spoolLimit && droppedPoints == o.droppedPoints;
    }

    bool storeReachable = false;
    qint64 queuedPoints = 0;
    qint64 queuedSamples = 0;
    // 0 while no batch is spooled.
    qint64 oldestQueuedTime = 0;
    // Takes a flush report's damage text when that report has no error.
    QString lastFlushError;
    qint64 spoolBytes = 0;
    qint64 spoolLimit = 0;
    qint64 droppedPoints = 0;
};

// The shared part of MHistoryStatus.
class StatusData : public QSharedData
{
public:
    StatusFields fields;
};

} // namespace kelvora::history

#endif
