#ifndef KELVORA_SQL_MHISTORYBATCH_H
#define KELVORA_SQL_MHISTORYBATCH_H

#include "kelvora_sql_export.h"
#include "mhistorysample.h"

#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kelvora::sql {
class BatchData;
}

/// What one write leaves for the history (MSqlHistory::write): per tag the points to store
/// (in time order), the newest raw sample that is not a point yet (the tail), and how many
/// raw samples the batch stands for; optionally an exactly-once mark (source, sequence), so
/// that a batch written again after a crash is stored once.
///
/// The batch only collects; MSqlHistory::write checks the points. Copies are cheap and
/// independent.
class KELVORA_SQL_EXPORT MHistoryBatch
{
public:
    /// An empty batch without source.
    MHistoryBatch();
    /// A copy of `other`.
    MHistoryBatch(const MHistoryBatch &other);
    /// Makes this batch a copy of `other`.
    MHistoryBatch &operator=(const MHistoryBatch &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryBatch(MHistoryBatch &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryBatch &operator=(MHistoryBatch &&other) noexcept;
    ~MHistoryBatch();
    /// Exchanges this batch with `other`.
    void swap(MHistoryBatch &other) noexcept { d.swap(other.d); }

    /// The writer the batch comes from (a spool's id); empty (the default): the write keeps
    /// no exactly-once record.
    QString source() const;
    /// Sets the writer the batch comes from; see source().
    void setSource(const QString &source);
    /// The batch's number in its source's order; a write with a source needs it above 0.
    qint64 sequence() const;
    /// Sets the batch's number in its source's order.
    void setSequence(qint64 sequence);

    /// Appends `points` (in time order, after the tag's points so far) to the points of `tag`.
    void addPoints(const QString &tag, const QVector<MHistorySample> &points);
    /// Makes `newest` the tail of `tag`: the write stores it as the tag's newest raw sample
    /// that is not a point.
    void setTail(const QString &tag, const MHistorySample &newest);
    /// The write removes the stored tail of `tag` (it became a point); undoes setTail().
    void clearTail(const QString &tag);
    /// Adds `count` to the raw samples that the batch stands for of `tag`.
    void addSamples(const QString &tag, qint64 count);

    /// The tags the batch names, in the order first named.
    QStringList tags() const;
    /// The points of `tag`; empty for a tag the batch does not name.
    QVector<MHistorySample> points(const QString &tag) const;
    /// Whether the batch sets the tail of `tag`.
    bool hasTail(const QString &tag) const;
    /// The tail of `tag` the batch sets; a default sample when it sets none.
    MHistorySample tail(const QString &tag) const;
    /// Whether the write removes the stored tail of `tag`.
    bool clearsTail(const QString &tag) const;
    /// The raw samples of `tag` the batch stands for.
    qint64 samples(const QString &tag) const;
    /// The points of all tags together.
    int pointCount() const;
    /// Whether the batch names no tag.
    bool isEmpty() const;

private:
    QSharedDataPointer<kelvora::sql::BatchData> d;
};

Q_DECLARE_SHARED(MHistoryBatch)

#endif
