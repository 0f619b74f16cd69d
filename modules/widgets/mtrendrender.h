#ifndef KELVORA_WIDGETS_MTRENDRENDER_H
#define KELVORA_WIDGETS_MTRENDRENDER_H

#include "kelvora_widgets_export.h"

// A picture of a trend: the time axis, each curve's value axis with its limit lines, and the
// curves' points. kelvora-tool render and MTrendWidget draw with it.
//
// How the settings are drawn:
// - A saved point's X is the number of seconds after the start of the time range (MinTime to
//   MaxTime); its Y is a value on the scale of its curve's value axis. Points given with
//   setCurvePoints() instead have the time in milliseconds since the epoch as X.
// - Calendar ticks (setCalendarTicks(), off at first; MTrendWidget turns them on): instead of
//   GapNum gaps, ticks at whole seconds, minutes, hours, days, months or years of the local time
//   of a time zone (setTimeZone(), the system's at first), the step the shortest of a ladder
//   (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6, 12 h; 1, 2, 7 days; 1, 3, 6
//   months; 1, 2, 5, 10, 20, 50, 100 years) whose labels stand a space apart. Steps up to
//   12 h advance in real time, so that a day of 23 hours shows 23 hourly ticks and one of 25
//   shows 25; after a change of the zone's offset the next tick is the next whole step of the
//   local time. Labels are local times: "hh:mm:ss" for second steps, "hh:mm" for minute and
//   hour steps (a tick at local midnight gives the date, "d MMM"), "d MMM" for days, "MMM yyyy"
//   for months and "yyyy" for years; a local time that occurs twice (the hour repeated when
//   clocks go back) is followed by the zone's abbreviation, or its offset from UTC where the
//   zone has none, so that the two are told apart. A local time that does not exist is never
//   a label. UnitName is not used; the caption gives the range in the zone's local time.
// - Time axis: GapNum gaps between ticks across the range, or as many fewer as it takes for
//   the tick labels, measured in the axis font, to stand a space apart; a label that would
//   stick out of the picture is moved inside it, and where not even two fit, a label that
//   would run into the one before is left out. UnitName is the tick labels' format: clock
//   times of a date-time format, or, in relative time mode, the time elapsed since the start
//   as a duration (MTimeConvert's relative-time format, e.g. "h:mm" or "dddd-hh:mm:ss"); an
//   empty format selects "hh:mm:ss" or the duration default. Axis line,
//   ticks and labels are in the axis color and font; the caption below gives the range and
//   says when the trend follows the present (real-time mode). A format longer than
//   longestTimeFormat characters draws no tick labels, and the caption says so.
// - Value axes: in curve order, alternately left and right of the plot, stacked outwards.
//   The scale runs from MinScale (bottom) to MaxScale (top) with GapNum gaps; with
//   ScaleAutoWholeNumber the tick step is rounded up to a whole number. UnitName is the
//   caption above the axis; line, ticks, labels and caption are in the axis color and font.
//   Enabled limit lines cross the plot as dashed lines in their colors, labelled with their
//   names and values beside their axis.
// - Curves: a line in the curve's LineColor through its valid points, broken where a point is
//   invalid (for points given with setCurvePoints(), where the value is NaN); PointStyle selects
//   the marker at each valid point (MarkerStyle) and PointSize its width in pixels. A curve without
//   a value axis is drawn on a scale fitted to its own valid points, and the legend says that it
//   has none. Legend entries that would start beyond the right edge are left out; a wrapped
//   legend (setLegendWrapped()) goes on in further rows instead, as many as a quarter of the
//   picture's height holds, and leaves out the entries beyond those.
// - Given to the renderer rather than saved: a curve without a value axis may be drawn on the
//   axis of another curve (setAxisCurve()), so that curves of one unit share one axis, and limit
//   lines with a label of the caller's (addLimitLine()) are drawn as the axis's own are, and
//   the picture's background may be another color than white (setBackground()).
// - Value axes that no longer fit beside each other leave no room for a plot: then only the
//   title and the legend are drawn, and the axes beyond the picture's width are not measured.
// - Dense curves: of the consecutive points of a run that fall in one pixel column, only the
//   first, the lowest, the highest and the last are drawn, with their markers, so that spikes
//   and gaps show as with every point; dots of single valid points are drawn once per pixel.
//   When even that leaves more than eight points per pixel column of the plot (points out of
//   time order, or invalid points in every column), the curve is drawn as a one-pixel line
//   across the range of its valid points in each pixel column, without markers, and the
//   legend says so.
// - Not drawn: they describe a running display, not its picture: the value range and
//   adaptive flags of a value axis, the time axis's MaxInterval and its MinTimeNow and
//   MaxTimeNow, a curve's Interval and FocusColor.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <memory>

class MFloatAxis;
class QColor;
class QString;
class QPainter;
class QTimeZone;
class MTrendGroup;

namespace kelvora::widgets {
class TrendRenderPrivate;
}

/// Lays out and paints one trend group. The group is not owned; it must outlive the renderer
/// and stay unchanged while the renderer is used.
class KELVORA_WIDGETS_EXPORT MTrendRender
{
public:
    /// Marker shapes by a curve's PointStyle; other values draw no marker.
    enum MarkerStyle
    {
        NoMarker = 0,
        Circle = 1,
        Square = 2,
        Triangle = 3,
        Cross = 4
    };

    /// The longest time-axis format that tick labels are formatted with.
    static constexpr int longestTimeFormat = 256;

    /// Lays out a picture of `size` pixels (an empty size gives an empty layout).
    MTrendRender(const MTrendGroup &group, const QSize &size);
    MTrendRender(const MTrendRender &) = delete;
    MTrendRender &operator=(const MTrendRender &) = delete;
    ~MTrendRender();

    /// The rectangle in which the curves and limit lines are drawn.
    QRectF plotRect() const;
    /// The row (y pixel) of `value` on `axis`'s scale; NaN when the scale is empty or not
    /// finite.
    double rowOf(const MFloatAxis &axis, double value) const;
    /// The column (x pixel) of a point `seconds` after the start of the time range; NaN when
    /// the time range is missing or empty.
    double columnOf(double seconds) const;

    /// Draws the curve at `index` through `count` points at `points` instead of its own list:
    /// X the time in milliseconds since the epoch, Y the value, NaN where the line breaks, in
    /// time order (only the points within the time range, and one on either side, are drawn).
    /// The points are not copied: they must stay in place while the renderer paints. A count
    /// of 0 draws no points; a negative count, null `points` with a positive count, or an
    /// index of no curve, does nothing.
    void setCurvePoints(int index, const QPointF *points, qsizetype count);

    /// Draws the curve at `index`, when it has no value axis of its own, on the value axis of
    /// the curve at `axisCurve` (on its scale, and the legend names that axis); -1, an index of
    /// no curve, or a curve without an axis, draws it on a scale of its own again. An `index` of
    /// no curve does nothing.
    void setAxisCurve(int index, int axisCurve);
    /// Draws a limit line at `value` on the value axis the curve at `index` is drawn on: a
    /// dashed line across the plot in `color`, `label` beside the axis, as the axis's own limit
    /// lines are drawn. Nothing is drawn for a value off the scale or a curve without an axis;
    /// an index of no curve or a value that is not finite is ignored.
    void addLimitLine(int index, double value, const QString &label, const QColor &color);
    /// Wraps the legend into further rows instead of leaving out the entries beyond the right
    /// edge; the plot gives up the room the rows take. Off at first.
    void setLegendWrapped(bool wrapped);

    /// The color the picture is painted on; white at first.
    void setBackground(const QColor &color);

    /// Lays the time axis out in calendar ticks of the local time of timeZone() (on), or in
    /// GapNum gaps (off, at first), as described at the top of this header. Relative time mode
    /// keeps its gaps either way.
    void setCalendarTicks(bool on);
    /// Whether the time axis is laid out in calendar ticks.
    bool hasCalendarTicks() const;
    /// The time zone of calendar ticks and their labels; an invalid zone selects the system's.
    void setTimeZone(const QTimeZone &zone);
    /// The time zone of calendar ticks; the system's at first.
    QTimeZone timeZone() const;
    /// The times of the time axis's ticks, in milliseconds since 1970 UTC, in the order drawn;
    /// empty without a time range.
    QVector<qint64> timeTickTimes() const;
    /// The labels of the time axis's ticks, one per tick of timeTickTimes() (a null text where
    /// a label is left out because it would run into the one before).
    QStringList timeTickLabels() const;

    /// Paints the whole picture on `painter`, whose device must be at least the layout's size.
    void paint(QPainter &painter) const;
    /// The picture as a new image of the layout's size.
    QImage toImage() const;

private:
    std::unique_ptr<kelvora::widgets::TrendRenderPrivate> d;
};

#endif
