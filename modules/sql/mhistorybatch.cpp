/*
 * Collects changes for a set of tags, along with a source and a sequence number. The write methods
 * go through BatchData::entry, which makes a tag's record on first use, while the per-tag getters
 * go through find, which adds nothing and lets them answer with an empty default. Records are only
 * ever appended, so tags() gives the order in which tags were first named.
 */
#include "mhistorybatch.h"

#include <QHash>
#include <QSharedData>

namespace kelvora::sql {

// What a batch holds of one tag.
struct BatchTag
{
    QString name;
    QVector<MHistorySample> points;
    MHistorySample tail;
    // Never true together with clearsTail; both false means the batch says nothing about the tail.
    bool hasTail = false;
    bool clearsTail = false;
    qint64 samples = 0;
};

// The shared data of MHistoryBatch: the tags in the order first named.
class BatchData : public QSharedData
{
public:
    // The entry of `tag`, made when the batch does not name it yet.
    BatchTag &entry(const QString &tag)
    {
        const auto found = index.constFind(tag);
        if (found != index.constEnd())
            return entries[found.value()];
        // The size before the append is the new record's position: the first tag gets 0, the
        // second 1. Inserting after the append would be off by one.
        index.insert(tag, int(entries.size()));
        entries.append(BatchTag{tag, {}, {}, false, false, 0});
        // The reference holds only until the next append, which may move the records.
        return entries.last();
    }
    // The entry of `tag`; null when the batch does not name it.
    const BatchTag *find(const QString &tag) const
    {
        const auto found = index.constFind(tag);
        return found == index.constEnd() ? nullptr : &entries.at(found.value());
    }

    QString source;
    qint64 sequence = 0;
    QVector<BatchTag> entries;
    // Holds positions in entries rather than pointers, so it stays right when the vector
    // reallocates or the data is copied.
    QHash<QString, int> index;
    int pointCount = 0;
};

} // namespace kelvora::sql

using kelvora::sql::BatchData;
using kelvora::sql::BatchTag;

MHistoryBatch::MHistoryBatch() : d(new BatchData) {}

MHistoryBatch::MHistoryBatch(const MHistoryBatch &other) = default;

MHistoryBatch &MHistoryBatch::operator=(const MHistoryBatch &other) = default;

MHistoryBatch::MHistoryBatch(MHistoryBatch &&other) noexcept = default;

MHistoryBatch &MHistoryBatch::operator=(MHistoryBatch &&other) noexcept = default;

MHistoryBatch::~MHistoryBatch() = default;

QString MHistoryBatch::source() const
{
    return d->source;
}

void MHistoryBatch::setSource(const QString &source)
{
    d->source = source;
}

qint64 MHistoryBatch::sequence() const
{
    return d->sequence;
}

void MHistoryBatch::setSequence(qint64 sequence)
{
    d->sequence = sequence;
}

void MHistoryBatch::addPoints(const QString &tag, const QVector<MHistorySample> &points)
{
    // Even an empty list creates the record, so the tag is then listed and isEmpty() turns false.
    d->entry(tag).points += points;
    // Running total over all tags: 3 points for one and 2 for another give 5. Tails and addSamples
    // counts are not included.
    d->pointCount += int(points.size());
}

void MHistoryBatch::setTail(const QString &tag, const MHistorySample &newest)
{
    BatchTag &entry = d->entry(tag);
    entry.tail = newest;
    entry.hasTail = true;
    // The last call wins: this cancels an earlier clearTail for the tag, and clearTail likewise
    // drops a tail set before it.
    entry.clearsTail = false;
}

void MHistoryBatch::clearTail(const QString &tag)
{
    BatchTag &entry = d->entry(tag);
    entry.tail = MHistorySample();
    entry.hasTail = false;
    entry.clearsTail = true;
}

void MHistoryBatch::addSamples(const QString &tag, qint64 count)
{
    d->entry(tag).samples += count;
}

QStringList MHistoryBatch::tags() const
{
    QStringList names;
    names.reserve(d->entries.size());
    for (const BatchTag &entry : d->entries)
        names.append(entry.name);
    return names;
}

QVector<MHistorySample> MHistoryBatch::points(const QString &tag) const
{
    const BatchTag *entry = d->find(tag);
    return entry ? entry->points : QVector<MHistorySample>();
}

bool MHistoryBatch::hasTail(const QString &tag) const
{
    const BatchTag *entry = d->find(tag);
    return entry && entry->hasTail;
}

MHistorySample MHistoryBatch::tail(const QString &tag) const
{
    const BatchTag *entry = d->find(tag);
    // An unnamed tag and a cleared tail both give a default sample, so hasTail() is needed to tell
    // them from a real one.
    return entry ? entry->tail : MHistorySample();
}

bool MHistoryBatch::clearsTail(const QString &tag) const
{
    const BatchTag *entry = d->find(tag);
    return entry && entry->clearsTail;
}

qint64 MHistoryBatch::samples(const QString &tag) const
{
    const BatchTag *entry = d->find(tag);
    return entry ? entry->samples : 0;
}

int MHistoryBatch::pointCount() const
{
    return d->pointCount;
}

bool MHistoryBatch::isEmpty() const
{
    // Source and sequence do not count here; a batch with only those set is still empty.
    return d->entries.isEmpty();
}
