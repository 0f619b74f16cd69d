#ifndef KELVORA_HISTORY_HISTORYBATCH_P_H
#define KELVORA_HISTORY_HISTORYBATCH_P_H

#include <sql/mhistorybatch.h>
#include <sql/mhistorysample.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace kelvora::history {

// One tag's share of a batch, as the history keeps it until the store has it.
struct TagPart
{
    enum TailChange : quint8
    {
        KeepTail,
        SetTail,
        ClearTail
    };

    QString tag;
    // In time order.
    QVector<MHistorySample> points;
    TailChange tailChange = KeepTail;
    // The newest sample that is not a point, with SetTail.
    MHistorySample tail;
    // Raw samples received.
    qint64 samples = 0;
    // The tag's first part after an open that could not read the store: the tail stored
    // before becomes a point when this part is written (when it is earlier than the part).
    bool promotesStoredTail = false;

    // The time of the part's first point or, without points, of its tail; false for neither.
    bool firstTime(qint64 *time) const;
    // The time of its last point or of its tail (the later); false for neither.
    bool lastTime(qint64 *time) const;
};

// What one append (or several spooled appends together) leaves for the store.
struct Batch
{
    // Its number in the spool's order, > 0.
    qint64 sequence = 0;
    QVector<TagPart> parts;

    bool isEmpty() const { return parts.isEmpty(); }
    // Points and tails set, as the spool counts them.
    qint64 pointCount() const;
    qint64 sampleCount() const;
    // The earliest time of a point or a tail set; 0 when there is none.
    qint64 oldestTime() const;
    // The part of `tag`, or null.
    TagPart *part(const QString &tag);
    // Adds `next` (a later batch) to this one, taking its sequence; false, and this batch
    // unchanged, where a tag's points would go back in time.
    bool merge(const Batch &next);
    // The batch as MSqlHistory::write takes it (without source).
    MHistoryBatch toHistoryBatch() const;
};

// The spool's encoding of a batch: a small binary form of its own, bounded when read back.
QByteArray encodeBatch(const Batch &batch);
// Decodes `bytes` into `batch` (its sequence left as it is); false with `error` for bytes
// that are not a batch, naming what is wrong.
bool decodeBatch(const QByteArray &bytes, Batch *batch, QString *error);

} // namespace kelvora::history

#endif
