#include "history/mhistorycompressor.h"

#include <algorithm>
#include <cmath>

namespace {

// The time from `from` to the later `to` in ms, without overflow for any two times.
quint64 distance(qint64 from, qint64 to)
{
    return quint64(to) - quint64(from);
}

bool isAcceptable(const MHistorySample &sample)
{
    return std::isfinite(sample.value) && sample.quality <= MHistorySample::Bad;
}

} // namespace

struct MHistoryCompressor::Private
{
    MHistoryCompression compression;
    // The setting as add() uses it: None when the setting is not valid.
    MHistoryCompression::Method method = MHistoryCompression::None;
    double deviation = 0.0;
    quint64 minInterval = 0;
    quint64 maxInterval = 0;

    // The last point handed out (or given to resume()) and the held sample.
    bool hasAnchor = false;
    MHistorySample anchor;
    bool hasHeld = false;
    bool heldForced = false;
    MHistorySample held;
    // The time of the newest sample refused or taken: the next must be later.
    bool hasInput = false;
    qint64 lastInput = 0;

    // Of the samples taken after the anchor (the held one the newest): SwingingDoor, the
    // steepest and the flattest slope from the anchor that passes each within the deviation;
    // Deadband, whether the held one is outside the band around the anchor.
    double upper = 0.0;
    double lower = 0.0;
    bool outside = false;

    qint64 samples = 0;
    qint64 skipped = 0;
    qint64 points = 0;

    void apply(const MHistoryCompression &setting);
    const MHistorySample &lastTaken() const { return hasHeld ? held : anchor; }
    bool skips(const MHistorySample &sample) const;
    bool fits(const MHistorySample &sample) const;
    void hold(const MHistorySample &sample);
    void store(const MHistorySample &sample, QVector<MHistorySample> &out);
    void storeHeld(QVector<MHistorySample> &out);
    void take(const MHistorySample &sample, QVector<MHistorySample> &out);
};

void MHistoryCompressor::Private::apply(const MHistoryCompression &setting)
{
    compression = setting;
    const bool valid = setting.isValid();
    method = valid ? setting.method() : MHistoryCompression::None;
    deviation = valid ? setting.absoluteDeviation() : 0.0;
    minInterval = valid ? quint64(setting.minInterval()) : 0;
    maxInterval = valid ? quint64(setting.maxInterval()) : 0;
}

bool MHistoryCompressor::Private::skips(const MHistorySample &sample) const
{
    const MHistorySample &previous = lastTaken();
    return minInterval > 0 && sample.quality == previous.quality &&
           distance(previous.time, sample.time) < minInterval;
}

// Whether the line from the anchor to `sample` passes every sample taken since the anchor
// within the deviation (Deadband: whether they and `sample` lie in the band around it).
bool MHistoryCompressor::Private::fits(const MHistorySample &sample) const
{
    if (!hasHeld)
        return true;
    if (method == MHistoryCompression::Deadband)
        return !outside && std::abs(sample.value - anchor.value) <= deviation / 2.0;
    const double slope = (sample.value - anchor.value) / double(distance(anchor.time, sample.time));
    return std::isfinite(slope) && lower <= slope && slope <= upper;
}

void MHistoryCompressor::Private::hold(const MHistorySample &sample)
{
    if (method == MHistoryCompression::Deadband) {
        outside = std::abs(sample.value - anchor.value) > deviation / 2.0;
    } else {
        const double span = double(distance(anchor.time, sample.time));
        const double up = (sample.value + deviation - anchor.value) / span;
        const double down = (sample.value - deviation - anchor.value) / span;
        upper = hasHeld ? std::min(upper, up) : up;
        lower = hasHeld ? std::max(lower, down) : down;
    }
    held = sample;
    hasHeld = true;
}

void MHistoryCompressor::Private::store(const MHistorySample &sample, QVector<MHistorySample> &out)
{
    out.append(sample);
    ++points;
    anchor = sample;
    hasAnchor = true;
    hasHeld = false;
    heldForced = false;
}

void MHistoryCompressor::Private::storeHeld(QVector<MHistorySample> &out)
{
    if (hasHeld)
        store(held, out);
}

void MHistoryCompressor::Private::take(const MHistorySample &sample, QVector<MHistorySample> &out)
{
    ++samples;
    if (heldForced)
        storeHeld(out);
    if (!hasAnchor || method == MHistoryCompression::None) {
        store(sample, out);
        return;
    }
    const MHistorySample &previous = lastTaken();
    if (sample.quality != previous.quality) {
        storeHeld(out);
        store(sample, out);
        return;
    }
    if (maxInterval > 0 && distance(previous.time, sample.time) > maxInterval)
        storeHeld(out);
    if (!fits(sample))
        storeHeld(out);
    if (maxInterval > 0 && distance(anchor.time, sample.time) >= maxInterval)
        store(sample, out);
    else
        hold(sample);
}

MHistoryCompressor::MHistoryCompressor(const MHistoryCompression &compression)
    : d(std::make_unique<Private>())
{
    d->apply(compression);
}

MHistoryCompressor::MHistoryCompressor(const MHistoryCompressor &other)
    : d(std::make_unique<Private>(*other.d))
{
}

MHistoryCompressor &MHistoryCompressor::operator=(const MHistoryCompressor &other)
{
    if (this != &other)
        d = std::make_unique<Private>(*other.d);
    return *this;
}

MHistoryCompressor::MHistoryCompressor(MHistoryCompressor &&other) noexcept = default;
MHistoryCompressor &MHistoryCompressor::operator=(MHistoryCompressor &&other) noexcept = default;
MHistoryCompressor::~MHistoryCompressor() = default;

MHistoryCompression MHistoryCompressor::compression() const
{
    return d->compression;
}

void MHistoryCompressor::setCompression(const MHistoryCompression &compression)
{
    d->apply(compression);
    d->heldForced = d->hasHeld;
}

bool MHistoryCompressor::add(const MHistorySample &sample, QVector<MHistorySample> &points)
{
    if (!isAcceptable(sample) || (d->hasInput && sample.time <= d->lastInput))
        return false;
    d->hasInput = true;
    d->lastInput = sample.time;
    if (d->hasAnchor && d->skips(sample)) {
        ++d->skipped;
        return true;
    }
    d->take(sample, points);
    return true;
}

bool MHistoryCompressor::hasHeld() const
{
    return d->hasHeld;
}

MHistorySample MHistoryCompressor::held() const
{
    return d->hasHeld ? d->held : MHistorySample();
}

void MHistoryCompressor::flush(QVector<MHistorySample> &points)
{
    d->storeHeld(points);
}

void MHistoryCompressor::resume(const MHistorySample &lastPoint)
{
    d->hasAnchor = isAcceptable(lastPoint);
    d->anchor = lastPoint;
    d->hasHeld = false;
    d->heldForced = false;
    d->hasInput = true;
    d->lastInput = lastPoint.time;
}

qint64 MHistoryCompressor::samples() const
{
    return d->samples;
}

qint64 MHistoryCompressor::skipped() const
{
    return d->skipped;
}

qint64 MHistoryCompressor::points() const
{
    return d->points;
}
