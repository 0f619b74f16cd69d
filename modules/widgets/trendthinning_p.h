#ifndef KELVORA_WIDGETS_TRENDTHINNING_P_H
#define KELVORA_WIDGETS_TRENDTHINNING_P_H

// The thinning of a curve's points to the few per pixel column that its picture needs. Not
// part of the public interface: MTrendRender draws what it gives.

#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QVarLengthArray>
#include <QVector>
#include <cmath>

namespace kelvora::widgets {

/// The points of one curve as the picture shows them, thinned so that each pixel column
/// holds a few: of the consecutive points of a run (valid points between invalid ones) that
/// fall in one column (x from n to n + 1), the first, the lowest, the highest and the last are
/// kept, in their order. The line through them covers every row that the line through all
/// points covers in that column, so spikes stay; runs stay apart, so gaps stay. A run of one
/// point is a dot, and dots that fall on the same pixel are kept once. Points in time order
/// keep at most four per column and run; when more than `budget` points remain (points out of
/// time order, or runs shorter than a pixel column), the thinning gives up and keeps nothing.
class ThinnedCurve
{
public:
    /// Nothing kept yet; at most `budget` points are kept.
    explicit ThinnedCurve(int budget);

    /// Adds a point on finite coordinates to the current run.
    void add(const QPointF &at);
    /// Ends the current run, at an invalid point or after the last point.
    void endRun();
    /// Whether more points than the budget remained; then runs and dots are empty.
    bool gaveUp() const { return kept > budget; }

    /// The runs of two points or more, in the order of their points.
    QVector<QPolygonF> runs;
    /// The runs of one point, one per pixel.
    QVector<QPointF> dots;

private:
    struct Held
    {
        QPointF at;
        int order;
    };

    bool addDotPixel(const QPointF &at);
    void hold(const QPointF &at);
    void releaseColumn();
    void giveUp();

    int budget;
    QPolygonF run;
    QVarLengthArray<Held, 4> held;
    double heldColumn = 0.0;
    int seen = 0;
    qint64 kept = 0;
    QSet<quint64> dotPixels;
};

// Inline: add() runs once for every point of a curve.
inline void ThinnedCurve::add(const QPointF &at)
{
    const double column = std::floor(at.x());
    if (held.isEmpty() || column != heldColumn)
        releaseColumn();
    heldColumn = column;
    hold(at);
}

// Keeps the column's first and last point and its lowest and highest.
inline void ThinnedCurve::hold(const QPointF &at)
{
    const Held h{at, seen++};
    if (held.isEmpty()) {
        held = {h, h, h, h};
        return;
    }
    if (at.y() < held[1].at.y())
        held[1] = h;
    if (at.y() > held[2].at.y())
        held[2] = h;
    held[3] = h;
}

/// The place of a point given as time (milliseconds) and value: the column and the row are
/// linear in them.
struct LinearPlace
{
    double x0;
    double xPerMs;
    double y0;
    double yPerValue;

    /// The column and row of `pt`.
    QPointF operator()(const QPointF &pt) const
    {
        return {x0 + xPerMs * pt.x(), y0 + yPerValue * pt.y()};
    }
    /// The column and row of `pt` into `at`; every point has a place.
    bool operator()(const QPointF &pt, QPointF &at) const
    {
        at = (*this)(pt);
        return true;
    }
};

/// The curve's points thinned, each placed by `place(point, at)`, which returns false for an
/// entry that is no point and gives NaN coordinates for an invalid point; a point that does
/// not land on finite coordinates ends a run.
template <typename Points, typename Place>
ThinnedCurve thinnedPoints(const Points &points, Place place, int budget)
{
    ThinnedCurve thinned(budget);
    QPointF at;
    for (const auto &pt : points) {
        if (!place(pt, at))
            continue;
        if (std::isfinite(at.x()) && std::isfinite(at.y()))
            thinned.add(at);
        else
            thinned.endRun();
        if (thinned.gaveUp())
            break;
    }
    thinned.endRun();
    return thinned;
}

/// thinnedPoints() of the points from `first` to `last` (one past the last), placed by
/// `place`, for points in time order: the same points at a fraction of the cost. Points out of
/// time order may lose some of those that the other form keeps.
ThinnedCurve thinnedPoints(const QPointF *first, const QPointF *last, const LinearPlace &place,
                           int budget);

/// Of each pixel column of `plot`, the lowest and highest row of the valid points placed in it
/// by `place` (as for thinnedPoints()); rows beyond the plot count as its edge. A column
/// without a point has low > high.
template <typename Points, typename Place>
QVector<QPair<double, double>> columnRanges(const Points &points, Place place, const QRectF &plot)
{
    const int columns = qMax(0, int(std::ceil(plot.right())) - int(std::floor(plot.left())));
    QVector<QPair<double, double>> ranges(columns, {plot.bottom(), plot.top()});
    QPointF at;
    for (const auto &pt : points) {
        if (!place(pt, at))
            continue;
        const double column = std::floor(at.x()) - std::floor(plot.left());
        if (!(column >= 0 && column < columns) || !std::isfinite(at.y()))
            continue;
        QPair<double, double> &r = ranges[int(column)];
        const double row = qBound(plot.top(), at.y(), plot.bottom());
        r = {qMin(r.first, row), qMax(r.second, row)};
    }
    return ranges;
}

} // namespace kelvora::widgets

#endif
