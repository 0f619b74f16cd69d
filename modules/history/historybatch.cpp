/*
 * Turns the parts of a batch into bytes for the spool and back, and joins successive batches so
 * that one store write can take several. A spooled batch passes through decodeBatch(), then
 * merge(), then toHistoryBatch(). Within a part the points stand in time order, with the tail held
 * apart until a later part promotes it. encodeBatch() and decodePart() must handle the same fields
 * in the same order, and the reader compares sizes with the bytes left before it allocates.
 */
#include "historybatch_p.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvora::history {

namespace {

// "KHSB" and the form's version.
constexpr quint32 batchMagic = 0x4b485342;
// decodeBatch() refuses any other number, so a change of the layout below needs a new one; batches
// already spooled are then reported as unreadable rather than misread.
constexpr quint8 batchFormat = 1;
// Bytes of one point and of the least part (empty tag, no points, no tail).
constexpr qint64 pointBytes = 8 + 8 + 1;
// That is 18 bytes, so a header claiming 100 tags must have at least 1800 bytes after it.
constexpr qint64 leastPartBytes = 4 + 1 + 1 + 8 + 4;

void writePoint(QDataStream &out, const MHistorySample &point)
{
    out << qint64(point.time) << point.value << quint8(point.quality);
}

// Fails on a stream that ended early, on NaN or infinity, and on a quality above Bad; `*point`
// then keeps its old content.
bool readPoint(QDataStream &in, MHistorySample *point)
{
    qint64 time = 0;
    double value = 0.0;
    quint8 quality = 0;
    in >> time >> value >> quality;
    if (in.status() != QDataStream::Ok || !std::isfinite(value) || quality > MHistorySample::Bad)
        return false;
    point->time = time;
    point->value = value;
    point->quality = MHistorySample::Quality(quality);
    return true;
}

qint64 remaining(const QDataStream &in, qint64 size)
{
    return size - in.device()->pos();
}

} // namespace

bool TagPart::firstTime(qint64 *time) const
{
    if (!points.isEmpty())
        *time = points.first().time;
    else if (tailChange == SetTail)
        *time = tail.time;
    else
        return false;
    return true;
}

bool TagPart::lastTime(qint64 *time) const
{
    if (tailChange == SetTail)
        *time = points.isEmpty() ? tail.time : std::max(points.last().time, tail.time);
    else if (!points.isEmpty())
        *time = points.last().time;
    else
        return false;
    return true;
}

qint64 Batch::pointCount() const
{
    qint64 count = 0;
    for (const TagPart &each : parts)
        count += each.points.size() + (each.tailChange == TagPart::SetTail ? 1 : 0);
    return count;
}

qint64 Batch::sampleCount() const
{
    qint64 count = 0;
    for (const TagPart &each : parts)
        count += each.samples;
    return count;
}

qint64 Batch::oldestTime() const
{
    qint64 oldest = std::numeric_limits<qint64>::max();
    bool any = false;
    for (const TagPart &each : parts) {
        qint64 first = 0;
        if (!each.firstTime(&first))
            continue;
        // firstTime() answers with the first point even when the tail is earlier: points from 50
        // with a tail at 40 give 50, and this step makes it 40.
        if (each.tailChange == TagPart::SetTail)
            first = std::min(first, each.tail.time);
        oldest = std::min(oldest, first);
        any = true;
    }
    return any ? oldest : 0;
}

// The pointer leads into `parts` and lasts until that vector next grows; merge() looks the tag up
// again for each part it takes in.
TagPart *Batch::part(const QString &tag)
{
    for (TagPart &each : parts) {
        if (each.tag == tag)
            return &each;
    }
    return nullptr;
}

bool Batch::merge(const Batch &next)
{
    // First check every tag, so that a refusal leaves the batch as it was.
    for (const TagPart &later : next.parts) {
        TagPart *earlier = part(later.tag);
        qint64 last = 0;
        qint64 first = 0;
        // Equal times pass: a part ending at 20 accepts one starting at 20 and refuses one
        // starting at 19. A part with neither points nor a tail has no time to compare.
        if (earlier && later.firstTime(&first) && earlier->lastTime(&last) && first < last)
            return false;
    }
    for (const TagPart &later : next.parts) {
        TagPart *earlier = part(later.tag);
        if (!earlier) {
            parts.append(later);
            continue;
        }
        // The tail the earlier batch left is the stored tail the later one promotes.
        if (later.promotesStoredTail && earlier->tailChange == TagPart::SetTail) {
            // Points 10, 20 with tail 25, followed by a promoting part with point 30, become 10,
            // 20, 25, 30. ClearTail keeps 25 from also standing as the tail, unless the later part
            // sets a tail of its own.
            earlier->points.append(earlier->tail);
            earlier->tailChange = TagPart::ClearTail;
        }
        earlier->points += later.points;
        if (later.tailChange != TagPart::KeepTail) {
            earlier->tailChange = later.tailChange;
            earlier->tail = later.tail;
        }
        earlier->samples += later.samples;
    }
    // The flusher deletes spooled batches up to this number after the write, so it has to be that
    // of the last batch taken in.
    sequence = next.sequence;
    return true;
}

MHistoryBatch Batch::toHistoryBatch() const
{
    MHistoryBatch batch;
    for (const TagPart &each : parts) {
        batch.addPoints(each.tag, each.points);
        if (each.tailChange == TagPart::SetTail)
            batch.setTail(each.tag, each.tail);
        else if (each.tailChange == TagPart::ClearTail)
            batch.clearTail(each.tag);
        batch.addSamples(each.tag, each.samples);
    }
    return batch;
}

// Lengths and counts precede what they count, and a tail is written with SetTail alone. The
// sequence is left out because the spool keeps it as the row's key.
QByteArray encodeBatch(const Batch &batch)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << batchMagic << batchFormat << quint32(batch.parts.size());
    for (const TagPart &part : batch.parts) {
        const QByteArray tag = part.tag.toUtf8();
        out << quint32(tag.size());
        out.writeRawData(tag.constData(), int(tag.size()));
        out << quint8(part.tailChange) << quint8(part.promotesStoredTail ? 1 : 0)
            << qint64(part.samples) << quint32(part.points.size());
        for (const MHistorySample &point : part.points)
            writePoint(out, point);
        if (part.tailChange == TagPart::SetTail)
            writePoint(out, part.tail);
    }
    return bytes;
}

namespace {

bool decodePart(QDataStream &in, qint64 size, TagPart *part, QString *error)
{
    quint32 tagBytes = 0;
    in >> tagBytes;
    // Tested before the array is made, so that a damaged length can't ask for more memory than the
    // batch has bytes.
    if (in.status() != QDataStream::Ok || tagBytes > remaining(in, size)) {
        *error = QStringLiteral("a tag name runs past the end");
        return false;
    }
    QByteArray tag(int(tagBytes), Qt::Uninitialized);
    in.readRawData(tag.data(), int(tagBytes));
    part->tag = QString::fromUtf8(tag);
    quint8 change = 0;
    quint8 promotes = 0;
    qint64 samples = 0;
    quint32 count = 0;
    in >> change >> promotes >> samples >> count;
    if (in.status() != QDataStream::Ok || change > TagPart::ClearTail || promotes > 1 ||
        samples < 0) {
        *error = QStringLiteral("tag \"%1\": a bad header").arg(part->tag);
        return false;
    }
    part->tailChange = TagPart::TailChange(change);
    part->promotesStoredTail = promotes != 0;
    part->samples = samples;
    // At 17 bytes a point, a count of 1000 needs 17000 bytes left. The product is taken in 64
    // bits, where even the largest count fits.
    if (qint64(count) * pointBytes > remaining(in, size)) {
        *error = QStringLiteral("tag \"%1\": %2 points run past the end").arg(part->tag).arg(count);
        return false;
    }
    part->points.resize(int(count));
    for (quint32 i = 0; i < count; ++i) {
        // Times may repeat but not fall; firstTime(), lastTime() and merge() rely on this order.
        if (!readPoint(in, &part->points[int(i)]) ||
            (i > 0 && part->points.at(int(i)).time < part->points.at(int(i) - 1).time)) {
            *error = QStringLiteral("tag \"%1\": point %2 is not a point in time order")
                         .arg(part->tag)
                         .arg(i + 1);
            return false;
        }
    }
    if (part->tailChange == TagPart::SetTail && !readPoint(in, &part->tail)) {
        *error = QStringLiteral("tag \"%1\": a bad tail").arg(part->tag);
        return false;
    }
    return true;
}

} // namespace

// On failure `batch->parts` can hold parts decoded so far, so the caller has to discard the batch.
// Each failure sets `*error`, which Spool::oldest() tests in place of the result.
bool decodeBatch(const QByteArray &bytes, Batch *batch, QString *error)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    const qint64 size = bytes.size();
    quint32 magic = 0;
    quint8 format = 0;
    quint32 count = 0;
    in >> magic >> format >> count;
    if (in.status() != QDataStream::Ok || magic != batchMagic || format != batchFormat) {
        *error = QStringLiteral("not a batch of this history");
        return false;
    }
    if (qint64(count) * leastPartBytes > remaining(in, size)) {
        *error = QStringLiteral("%1 tags run past the end").arg(count);
        return false;
    }
    batch->parts.clear();
    batch->parts.resize(int(count));
    for (quint32 i = 0; i < count; ++i) {
        if (!decodePart(in, size, &batch->parts[int(i)], error))
            return false;
    }
    // Bytes left over mean that the counts and the content disagree, so the batch is refused
    // although its parts could be read.
    if (remaining(in, size) != 0) {
        *error = QStringLiteral("%1 bytes after the end").arg(remaining(in, size));
        return false;
    }
    return true;
}

} // namespace kelvora::history
