#ifndef KELVORA_HISTORY_MHISTORYSTATUS_H
#define KELVORA_HISTORY_MHISTORYSTATUS_H

#include "kelvora_history_export.h"

#include <QSharedDataPointer>
#include <QString>

class MHistory;
namespace kelvora::history {
class StatusData;
}

/// What an MHistory reports of its store and its spool at one moment (MHistory::status()).
///
/// The spool holds what could not reach the store yet; its counts are those of the batches
/// it holds. A status made by the default constructor is that of a history that is not open:
/// store unreachable, nothing queued. Copies are cheap and independent.
class KELVORA_HISTORY_EXPORT MHistoryStatus
{
public:
    /// Store unreachable, nothing queued, no error, no limit.
    MHistoryStatus();
    /// A copy of `other`.
    MHistoryStatus(const MHistoryStatus &other);
    /// Makes this status a copy of `other`.
    MHistoryStatus &operator=(const MHistoryStatus &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryStatus(MHistoryStatus &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryStatus &operator=(MHistoryStatus &&other) noexcept;
    ~MHistoryStatus();
    /// Exchanges this status with `other`.
    void swap(MHistoryStatus &other) noexcept { d.swap(other.d); }

    /// True when every member equals that of `other`.
    bool operator==(const MHistoryStatus &other) const;
    /// True when any member differs from that of `other`.
    bool operator!=(const MHistoryStatus &other) const { return !(*this == other); }

    /// True while the store answered its last write (or connection) within the bound.
    bool isStoreReachable() const;
    /// The points (rows for the history table, tails included) waiting in the spool.
    qint64 queuedPoints() const;
    /// The raw samples the points waiting in the spool stand for.
    qint64 queuedSamples() const;
    /// The earliest sample time (ms since 1970 UTC) of what waits in the spool; 0 when
    /// nothing does (check queuedPoints() first: 0 is also a time).
    qint64 oldestQueuedTime() const;
    /// Why the last write to the store failed (the store's own words, never a password);
    /// empty after a write that succeeded.
    QString lastFlushError() const;
    /// The bytes the spooled batches take (their encoded data, which the spool limit bounds).
    qint64 spoolBytes() const;
    /// The limit on spoolBytes() (MHistory::setSpoolLimit).
    qint64 spoolLimit() const;
    /// The points the spool dropped to make room (MHistory::DropOldestWhenFull) since its file
    /// was made. Points it refused are not counted: append() returned false for them.
    qint64 droppedPoints() const;

private:
    friend class MHistory;
    QSharedDataPointer<kelvora::history::StatusData> d;
};

Q_DECLARE_SHARED(MHistoryStatus)

#endif
