#ifndef KELVORA_HISTORY_HISTORYSPOOL_P_H
#define KELVORA_HISTORY_HISTORYSPOOL_P_H

#include "historybatch_p.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

class QSqlQuery;

namespace kelvora::history {

// What the spool holds, as its totals row keeps it. `version` grows with every change, so
// that of two reports the newer one is known.
struct SpoolTotals
{
    qint64 batches = 0;
    qint64 points = 0;
    qint64 samples = 0;
    qint64 bytes = 0;
    qint64 dropped = 0;
    qint64 version = 0;
    // The earliest time of a spooled point; 0 when none.
    qint64 oldest = 0;
};

// What put() did with a batch.
enum class PutResult
{
    Stored,
    // Full, and RefuseWhenFull (or the batch alone is larger than the limit).
    Refused,
    // The file could not be written.
    Failed
};

// One connection to a spool file (see MHistory): the host's thread and the flusher each have
// their own, on the thread that opened it.
class Spool
{
public:
    Spool() = default;
    ~Spool();
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    // Opens the file `path`, making it and its tables when it is missing or empty; a busy
    // file is waited for at most `busyMs`. False with `error` for a file that cannot be
    // opened or is not a spool.
    bool open(const QString &path, int busyMs, QString *error);
    void close();
    bool isOpen() const;

    // The spool's id, a UUID made with the file.
    QString source() const { return sourceId; }
    // The highest sequence number given out so far: no batch of this spool, stored or
    // spooled, has a higher one.
    qint64 reservedSequence() const { return reserved; }
    // Raises the reserved sequence to `sequence` in the file.
    bool reserve(qint64 sequence, QString *error);

    // Adds `batch`: where its bytes do not fit under `limit`, RefuseWhenFull refuses it and
    // DropOldestWhenFull deletes the oldest batches until they do (`*droppedPoints` says how
    // many points went). A batch larger than `limit` on its own is refused.
    PutResult put(const Batch &batch, qint64 limit, bool dropOldest, qint64 *droppedPoints,
                  SpoolTotals *after, QString *error);
    // The oldest batches, up to `maxBatches` of them and about `maxPoints` points (at least
    // one batch). A batch that cannot be read back is deleted, its points counted as
    // dropped, and named in `*damage`.
    bool oldest(int maxBatches, qint64 maxPoints, QVector<Batch> *batches, QString *damage,
                QString *error);
    // Deletes the batches up to `sequence`.
    bool removeUpTo(qint64 sequence, SpoolTotals *after, QString *error);
    bool totals(SpoolTotals *totals, QString *error) const;

    // The largest batch a spool holds, in bytes.
    static constexpr qint64 maxBatchBytes = 64 * 1024 * 1024;

private:
    bool execute(const QString &statement, QString *error) const;
    // Prepares `statement`, binds `values` in order and runs it.
    bool run(QSqlQuery &query, const QString &statement, const QVariantList &values,
             QString *error) const;
    bool createTables(QString *error);
    bool readMeta(QString *error);
    bool begin(QString *error);
    bool commit(QString *error);
    void rollBack();
    bool bump(qint64 batches, qint64 points, qint64 samples, qint64 bytes, qint64 dropped,
              QString *error);
    bool dropOldest(qint64 bytesNeeded, qint64 *droppedPoints, QString *error);
    bool removeDamaged(qint64 sequence, qint64 points, QString *error);
    QSqlDatabase database() const;

    QString connectionName;
    QString path;
    QString sourceId;
    qint64 reserved = 0;
};

} // namespace kelvora::history

#endif
