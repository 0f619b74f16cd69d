#ifndef KELVORA_HISTORY_MHISTORYCOMPRESSOR_H
#define KELVORA_HISTORY_MHISTORYCOMPRESSOR_H

#include "history/mhistorycompression.h"
#include "kelvora_history_export.h"
#include "sql/mhistorysample.h"

#include <QVector>

#include <memory>

/// The compression of one tag's samples as they arrive: takes raw samples in time order and
/// hands out the points to store.
///
/// The guarantee, for every method: the straight line between two consecutive points handed
/// out passes every raw sample taken between them within compression().absoluteDeviation()
/// (up to the rounding of double arithmetic); of every change of quality both the last sample
/// of the old quality and the first of the new are points; the last sample before a gap (two
/// samples taken more than maxInterval() apart) is a point; and a sample taken maxInterval()
/// or more after the last point is a point. The newest sample taken that is not a point yet is
/// held (the tail); flush() makes it a point.
///
/// Deadband keeps a sample while its value is within half the deviation of the last point and
/// makes the sample before one that leaves that band a point; SwingingDoor keeps a sample while
/// one straight line from the last point to it passes every sample since that point within the
/// deviation, and makes the sample before one that breaks this a point. None makes every sample
/// a point.
///
/// A sample closer than minInterval() to the sample taken before it is skipped (not taken,
/// counted by skipped()) unless its quality differs; the guarantee holds over the samples
/// taken. Copies are independent; not a QObject, for use on one thread at a time.
class KELVORA_HISTORY_EXPORT MHistoryCompressor
{
public:
    /// A compressor with `compression`, which should be valid (an invalid one compresses as
    /// None), that has taken nothing.
    explicit MHistoryCompressor(const MHistoryCompression &compression = MHistoryCompression());
    /// A copy of `other`, in the same state.
    MHistoryCompressor(const MHistoryCompressor &other);
    /// Makes this compressor a copy of `other`, in the same state.
    MHistoryCompressor &operator=(const MHistoryCompressor &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryCompressor(MHistoryCompressor &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MHistoryCompressor &operator=(MHistoryCompressor &&other) noexcept;
    ~MHistoryCompressor();

    /// The setting in use.
    MHistoryCompression compression() const;
    /// Changes the setting: the sample held now becomes a point, handed out by the next add()
    /// or flush() before anything else (until then hasHeld() still shows it), and the samples
    /// that follow are compressed with `compression` (an invalid one compresses as None).
    void setCompression(const MHistoryCompression &compression);

    /// Takes one raw sample and appends to `points` what is to be stored now, in time order
    /// (nothing, one or two points). A sample not later than the one before it (taken or
    /// skipped, or the point given to resume()), with a value that is not finite or with a
    /// quality outside Good..Bad is refused: false, and nothing changes. A sample skipped
    /// under minInterval() returns true and changes nothing but skipped().
    bool add(const MHistorySample &sample, QVector<MHistorySample> &points);
    /// Whether a sample is held: the newest sample taken that is not a point yet.
    bool hasHeld() const;
    /// The held sample; a default sample when none is held.
    MHistorySample held() const;
    /// Appends the held sample, if any, to `points` as a point; then nothing is held and the
    /// compression goes on from that point.
    void flush(QVector<MHistorySample> &points);
    /// Continues, after a restart, as if `lastPoint` were the last point handed out and nothing
    /// were held; the next sample must be later than it. Give it the newest point stored, or,
    /// when a tail (the held sample) was kept, that tail, which must then be stored as a point:
    /// the samples before it were checked against the line to it, not against the lines that
    /// may follow. A `lastPoint` with a value that is not finite or a quality outside
    /// Good..Bad only sets the time to be after: the next sample taken is a point. The
    /// counters stay.
    void resume(const MHistorySample &lastPoint);

    /// The raw samples taken since construction (skipped ones not counted).
    qint64 samples() const;
    /// The samples skipped under minInterval() since construction.
    qint64 skipped() const;
    /// The points handed out since construction.
    qint64 points() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif
