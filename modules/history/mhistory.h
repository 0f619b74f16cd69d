#ifndef KELVORA_HISTORY_MHISTORY_H
#define KELVORA_HISTORY_MHISTORY_H

#include "history/mhistorycompression.h"
#include "history/mhistorystatus.h"
#include "kelvora_history_export.h"

#include <sql/mhistorysample.h>

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

namespace kelvora::history {
struct HistoryPrivate;
}

/// The history of a host's tags: every sample appended is compressed per tag and stored in
/// the history tables of MSqlHistory (an SQLite file or a PostgreSQL database), or, while the
/// store does not answer within the write bound, kept in a local spool file and forwarded
/// when it answers again, oldest first.
///
/// append() compresses the samples with the tag's MHistoryCompressor (its settings are
/// compression(), saved in the table `<table>_compression` beside the history tables) and
/// writes what is to be stored (the points, the newest sample not stored yet as the tag's
/// tail, and the count of samples) as one batch: to the store when it is reachable and the
/// spool is empty, within writeTimeout(); otherwise, or when that write fails, to the spool.
/// While the spool holds anything, every append goes to the spool, so that the store receives
/// the batches in the order they were appended. A flusher thread of the history, with a
/// connection of its own, tries the store every flushInterval() while it does not answer,
/// and writes the spooled batches, oldest first, several at a time, deleting them from the
/// spool once stored. The host's thread never connects to, or waits for, a store it knows
/// does not answer.
///
/// Every batch carries the spool's id and a sequence number, and the store keeps the last
/// sequence number it stored of each spool (`<table>_sources`), in the same transaction as the
/// batch: a batch written again (after a crash between the store's commit and the spool's
/// delete, or a write whose answer was lost) stores nothing. Each sample arrives once.
///
/// The spool is an SQLite file in WAL mode with `synchronous=FULL`: a batch is on disk when
/// append() returns, so it survives the host killed at any moment, and a power loss too
/// (where the disk keeps what it has acknowledged). Its size is bounded by spoolLimit(): a
/// batch that does not fit is refused (RefuseWhenFull: append() returns false) or makes room
/// by dropping the oldest batches (DropOldestWhenFull); either way spoolFull() says how many
/// points. The spool file holds the tables `spool_meta` (name, value: `source`, the spool's
/// id, a UUID made with the file; `format`, 1), `spool_batches` (sequence, oldest, points,
/// samples, bytes, data) and `spool_totals` (one row: batches, points, samples, bytes,
/// dropped, version). One history at a time has a spool: open() takes the lock file
/// `<spool>.lock` beside it (a lock left by a host that was killed is taken over).
///
/// The history is used from the thread it lives in (the host's). Status (status()) and the
/// signals reach that thread through its event loop, which must run for the flusher's news
/// to arrive. Errors are errorString();
/// they never show a password.
class KELVORA_HISTORY_EXPORT MHistory : public QObject
{
    Q_OBJECT

public:
    /// What a full spool does with a batch that does not fit.
    enum SpoolPolicy
    {
        RefuseWhenFull,     ///< The batch is refused: append() returns false.
        DropOldestWhenFull, ///< The oldest batches are dropped until it fits.
    };
    Q_ENUM(SpoolPolicy)

    /// A history that is not open, on the table "kelvora_history", with the spool
    /// "kelvora-history.spool" in the current folder, a spool limit of defaultSpoolLimit bytes,
    /// RefuseWhenFull, a write bound of 1000 ms and a flush interval of 2000 ms.
    explicit MHistory(QObject *parent = nullptr);
    /// Closes the history (see close()).
    ~MHistory() override;

    /// Sets the name of the history table (MSqlHistory's `T`); takes effect at the next open().
    void setTable(const QString &table);
    /// The name of the history table.
    QString table() const;
    /// Sets the spool's file; takes effect at the next open().
    void setSpoolFile(const QString &path);
    /// The spool's file.
    QString spoolFile() const;
    /// Sets the most bytes the spooled batches may take (a value below 1 is taken as 1); takes
    /// effect at once for the batches to come.
    void setSpoolLimit(qint64 bytes);
    /// The most bytes the spooled batches may take.
    qint64 spoolLimit() const;
    /// Sets what a full spool does; takes effect at once.
    void setSpoolPolicy(SpoolPolicy policy);
    /// What a full spool does.
    SpoolPolicy spoolPolicy() const;
    /// Sets the write bound in ms (a value below 1 is taken as 1): a write to the store that
    /// takes longer fails and its batch goes to the spool. It is the store connections'
    /// statement time limit (on SQLite, the longest wait for a lock). Takes effect at the next
    /// open().
    void setWriteTimeout(int milliseconds);
    /// The write bound in ms.
    int writeTimeout() const;
    /// Sets how often, in ms, the flusher tries the store while it does not answer (a value
    /// below 1 is taken as 1). Takes effect at the next open().
    void setFlushInterval(int milliseconds);
    /// How often the flusher tries the store while it does not answer, in ms.
    int flushInterval() const;

    /// Opens the spool (made when missing) and the store `connection` (a text as
    /// MSqlDataAgent::Connect takes it), closing what was open, and loads the compression
    /// settings of the tags. A store that does not answer is no error: the status says so and
    /// appends go to the spool. False with errorString() for a spool that cannot be opened, is
    /// not a spool or is open in another history, and a connection text that names no
    /// database (or one in memory, which a second connection would not see).
    bool open(const QString &connection);
    /// Writes what setCompression() left to be stored, stops the flusher (waiting for it at
    /// most a few write bounds) and closes the spool and the store. What the spool holds stays
    /// there for the next open(). Nothing happens on a history that is not open.
    void close();
    /// True between a successful open() and close().
    bool isOpen() const;

    /// Appends `samples` of `tag` in time order (see the class): true when they are stored
    /// or spooled. False with errorString() naming the tag and the sample when the history is
    /// not open, the tag is empty, or a sample is refused (a time not later than the previous
    /// sample of the tag, a value that is not finite, a quality out of range): then nothing of
    /// the call is kept. False too when the spool refuses the batch (full, or its file cannot
    /// be written).
    bool append(const QString &tag, const QVector<MHistorySample> &samples);
    /// Appends `samples` (x the time in ms, rounded to the nearest, y the value) of quality
    /// Good, as the other append().
    bool append(const QString &tag, const QVector<QPointF> &samples);

    /// The compression settings of `tag` (MHistoryCompression's defaults when none were set).
    MHistoryCompression compression(const QString &tag) const;
    /// Sets the compression settings of `tag` at once (the sample its compressor holds is
    /// stored first) and saves them in the store's compression table: at once while appends go
    /// to the store, else through the flusher when the store next answers. False with
    /// errorString() for a history that is not open, an empty tag or one longer than 1000
    /// characters, and settings that are not valid (MHistoryCompression::isValid).
    bool setCompression(const QString &tag, const MHistoryCompression &compression);

    /// The store's and the spool's state as the host's thread last heard of it.
    MHistoryStatus status() const;
    /// Asks the flusher to write everything spooled and the compression settings not saved
    /// yet, and runs the host's event loop until it has, at most `timeoutMs` ms: true when
    /// the spool is empty and every setting saved. For tests and shutdown.
    bool flushNow(int timeoutMs);

    /// What the last call that failed found wrong.
    QString errorString() const;

    /// The spool limit of a new history, in bytes.
    static constexpr qint64 defaultSpoolLimit = 256 * 1024 * 1024;

signals:
    /// The status changed.
    void statusChanged();
    /// The store stopped answering within the bound; `error` says why (never a password).
    void storeLost(const QString &error);
    /// The store answered again after storeLost().
    void storeReached();
    /// The spool was full: `refusedOrDroppedPoints` points were refused (RefuseWhenFull) or
    /// dropped (DropOldestWhenFull).
    void spoolFull(qint64 refusedOrDroppedPoints);
    /// The flusher stored `points` points from the spool.
    void flushed(qint64 points);

private:
    friend struct kelvora::history::HistoryPrivate;
    std::unique_ptr<kelvora::history::HistoryPrivate> d;
};

#endif
