#include "widgets/trendthinning_p.h"

#include <algorithm>

namespace kelvora::widgets {

namespace {

// The pixel of a point; points far off the picture share the pixels at its edges.
quint64 pixelKey(const QPointF &at)
{
    const auto pixel = [](double v) { return quint32(qint32(qBound(-1e9, std::floor(v), 1e9))); };
    return (quint64(pixel(at.x())) << 32) | pixel(at.y());
}

bool usable(const QPointF &pt)
{
    return std::isfinite(pt.x()) && std::isfinite(pt.y());
}

// Points from `first` to `last`, to iterate over.
struct PointRange
{
    const QPointF *first;
    const QPointF *last;
    const QPointF *begin() const { return first; }
    const QPointF *end() const { return last; }
};

} // namespace

ThinnedCurve::ThinnedCurve(int budget) : budget(budget) {}

void ThinnedCurve::endRun()
{
    releaseColumn();
    if (run.size() == 1 && addDotPixel(run.first()))
        dots.append(run.first());
    if (run.size() > 1)
        runs.append(run);
    run.clear();
}

// False when a dot was kept on that pixel already.
bool ThinnedCurve::addDotPixel(const QPointF &at)
{
    const qsizetype before = dotPixels.size();
    dotPixels.insert(pixelKey(at));
    return dotPixels.size() != before;
}

// Appends the points held for the column to the run, in their order, each once.
void ThinnedCurve::releaseColumn()
{
    std::sort(held.begin(), held.end(),
              [](const Held &a, const Held &b) { return a.order < b.order; });
    for (int i = 0; i < held.size(); ++i) {
        if (i == 0 || held.at(i).order != held.at(i - 1).order) {
            run.append(held.at(i).at);
            ++kept;
        }
    }
    held.clear();
    seen = 0;
    if (gaveUp())
        giveUp();
}

void ThinnedCurve::giveUp()
{
    runs.clear();
    dots.clear();
    run.clear();
    dotPixels.clear();
}

// The points of a pixel column are scanned in a tight loop over their times and values for
// their first, lowest, highest and last, and only those are handed on. A scan ends a little
// before the column's end, so that it never joins points of two columns; the thinning joins
// what belongs together.
ThinnedCurve thinnedPoints(const QPointF *first, const QPointF *last, const LinearPlace &place,
                           int budget)
{
    const bool linear = std::isfinite(place.x0) && std::isfinite(place.xPerMs) &&
                        place.xPerMs > 0 && std::isfinite(place.y0) &&
                        std::isfinite(place.yPerValue);
    if (!linear)
        return thinnedPoints(PointRange{first, last}, place, budget);
    ThinnedCurve thinned(budget);
    const QPointF *p = first;
    while (p != last && !thinned.gaveUp()) {
        const QPointF at = place(*p);
        if (!usable(*p) || !usable(at)) {
            thinned.endRun();
            ++p;
            continue;
        }
        const double columnEnd = (std::floor(at.x()) + 1 - place.x0) / place.xPerMs;
        const double before = columnEnd - std::abs(columnEnd) * 1e-12;
        const QPointF *low = p;
        const QPointF *high = p;
        const QPointF *q = p + 1;
        for (; q != last && q->x() < before && std::isfinite(q->y()); ++q) {
            if (q->y() < low->y())
                low = q;
            if (q->y() > high->y())
                high = q;
        }
        const QPointF *keep[] = {p, qMin(low, high), qMax(low, high), q - 1};
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || keep[k] != keep[k - 1])
                thinned.add(place(*keep[k]));
        }
        p = q;
    }
    thinned.endRun();
    return thinned;
}

} // namespace kelvora::widgets
