/*
 * Hands out a status snapshot through getters that read one StatusData block, which copies share
 * until one is modified.
 */
#include "history/mhistorystatus.h"

#include "historystatus_p.h"

MHistoryStatus::MHistoryStatus() : d(new kelvora::history::StatusData) {}

// Defaulted here, like the other special members, because the header only declares StatusData and
// the pointer needs the full type.
MHistoryStatus::MHistoryStatus(const MHistoryStatus &other) = default;

MHistoryStatus &MHistoryStatus::operator=(const MHistoryStatus &other) = default;

MHistoryStatus::MHistoryStatus(MHistoryStatus &&other) noexcept = default;

MHistoryStatus &MHistoryStatus::operator=(MHistoryStatus &&other) noexcept = default;

MHistoryStatus::~MHistoryStatus() = default;

bool MHistoryStatus::operator==(const MHistoryStatus &other) const
{
    // Copies still sharing a block are equal by pointer alone; otherwise the fields decide.
    return d == other.d || d->fields == other.d->fields;
}

bool MHistoryStatus::isStoreReachable() const
{
    // d is const in the getters, so reading through it never detaches the shared block.
    return d->fields.storeReachable;
}

qint64 MHistoryStatus::queuedPoints() const
{
    return d->fields.queuedPoints;
}

qint64 MHistoryStatus::queuedSamples() const
{
    return d->fields.queuedSamples;
}

qint64 MHistoryStatus::oldestQueuedTime() const
{
    return d->fields.oldestQueuedTime;
}

QString MHistoryStatus::lastFlushError() const
{
    return d->fields.lastFlushError;
}

qint64 MHistoryStatus::spoolBytes() const
{
    return d->fields.spoolBytes;
}

qint64 MHistoryStatus::spoolLimit() const
{
    return d->fields.spoolLimit;
}

qint64 MHistoryStatus::droppedPoints() const
{
    return d->fields.droppedPoints;
}
