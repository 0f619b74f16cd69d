#ifndef KELVORA_WIDGETS_MTRENDWIDGET_H
#define KELVORA_WIDGETS_MTRENDWIDGET_H

#include "kelvora_widgets_export.h"

#include "widgets/mtrendgroup.h"

#include <QColor>
#include <QPointF>
#include <QVector>
#include <QWidget>
#include <memory>

class MTrendRender;
class MTrendSource;
class QIODevice;

namespace kelvora::widgets {
class TrendWidgetPrivate;
struct TrendReadResult;
} // namespace kelvora::widgets

/// A live trend: draws a curve group as MTrendRender does and keeps drawing as points arrive.
///
/// Each curve of the group has a bounded buffer of points (x the time in milliseconds since
/// the epoch, y the value, NaN to break the line), filled by appendPoints() or replaced by
/// setPoints(); when a buffer is full the oldest points go. In real-time mode the shown time
/// range ends at the newest point; otherwise it stays where zoom, pan or setTimeRange() put
/// it. However often points arrive, the widget redraws at most frameRate() times a second.
///
/// The mouse wheel zooms the time axis around the pointed time (in real-time mode the range
/// keeps ending at the newest point); dragging with the left button pans it and leaves
/// real-time mode; a double click returns to it. Where the mouse points into the plot, a
/// cursor line shows the local time with the zone's abbreviation and each curve's value there.
///
/// History: with a source (setSource()) a curve given a tag (setCurveTag()) shows the stored
/// points of that tag over the shown range, read on a reader thread the widget owns, and the
/// live points appended after the history's end on top of it. After zoom, pan, setTimeRange(),
/// a resize, or a change of source or tag, the shown range is read again in the background at
/// one column per pixel of the plot; of requests made while a read runs only the newest is
/// read, and results of a range no longer shown are dropped. In real-time mode the history is
/// read once for the range and the live points take over (it is read again when the range
/// leaps by more than its length, as it does to the first live point). The GUI thread never waits
/// for a read. The cursor tells for each curve whether its value is that of a stored point in the
/// cursor's pixel column or interpolated between the points around it.
///
/// Time labels are calendar ticks in the host's time zone (setCalendarTicks()).
///
/// The widget owns its group; after changing the group's curves or time axis, call
/// updateFromGroup(). The group's time axis MinTime and MaxTime give the shown range as of the
/// last frame.
class KELVORA_WIDGETS_EXPORT MTrendWidget : public QWidget
{
    Q_OBJECT

public:
    /// The number of points each curve keeps by default.
    static constexpr int defaultCapacity = 100000;
    /// The most frames a second by default.
    static constexpr int defaultFrameRate = 25;
    /// The shortest time range zoom or setTimeRange() give, in milliseconds.
    static constexpr double shortestRange = 1000.0;

    /// An empty group shown in real-time mode over the last minute, its time axis black with
    /// clock-time labels.
    explicit MTrendWidget(QWidget *parent = nullptr);
    ~MTrendWidget() override;

    /// The curve group drawn, owned by the widget.
    MTrendGroup &group();
    /// The curve group drawn.
    const MTrendGroup &group() const;
    /// Takes the group's time axis as the shown range (when MinTime is before MaxTime) and its
    /// RealTimeMode as the mode, keeps one buffer per curve (new curves start empty, the
    /// buffers of curves gone are dropped, and so are their limit lines and the axes given to
    /// them or of them by setAxisCurve()) and redraws.
    void updateFromGroup();

    /// Appends `points` to the buffer of curve `curve`, oldest first. Points whose time is not
    /// a number, farther than 2^53 milliseconds (about 285,000 years) from the epoch, or older
    /// than the curve's newest point are dropped. Returns the number of points taken; 0 for an
    /// index of no curve.
    int appendPoints(int curve, const QVector<QPointF> &points);
    /// Appends one point; false when it is dropped, as by appendPoints().
    bool appendPoint(int curve, double timeMs, double value);
    /// Replaces the buffer of curve `curve` with `points` (a history in time order, such as a
    /// history read gives; points out of order are dropped, as are those appendPoints() drops). Of
    /// more points than the capacity, the newest are kept. Returns the number of points taken.
    int setPoints(int curve, const QVector<QPointF> &points);
    /// Empties every curve's buffer.
    void clearPoints();
    /// The number of points in the buffer of curve `curve`; 0 for an index of no curve.
    int pointCount(int curve) const;
    /// Each curve's value at `timeMs`: that of its last point at or before that time; NaN for
    /// a curve without such a point.
    QVector<double> valuesAt(double timeMs) const;

    /// The number of points each curve keeps.
    int capacity() const;
    /// Sets the number of points each curve keeps (at least 2); fuller buffers lose their
    /// oldest points.
    void setCapacity(int points);

    /// The most frames drawn a second.
    int frameRate() const;
    /// Sets the most frames drawn a second, from 1 to 100 (values beyond are clamped).
    void setFrameRate(int framesPerSecond);

    /// Whether the shown range follows the newest point.
    bool isRealTime() const;
    /// Turns real-time mode on or off; on, the range keeps its length and ends at the newest
    /// point.
    void setRealTime(bool on);

    /// The start of the shown range, in milliseconds since the epoch.
    double timeRangeStart() const;
    /// The end of the shown range, in milliseconds since the epoch.
    double timeRangeEnd() const;
    /// Shows the range from `startMs` to `endMs` and leaves real-time mode. A range shorter
    /// than shortestRange is widened around its middle, one longer than about 31 years is
    /// narrowed, and one reaching farther than 2^53 milliseconds from the epoch is moved within
    /// that; times that are not finite are ignored.
    void setTimeRange(double startMs, double endMs);

    /// Draws curve `curve`, when it has no value axis of its own, on the value axis of curve
    /// `axisCurve`, so that curves of one unit share one axis; -1 gives it a scale of its own
    /// again (MTrendRender::setAxisCurve()). An index of no curve does nothing.
    void setAxisCurve(int curve, int axisCurve);
    /// The curve whose value axis curve `curve` is drawn on, as setAxisCurve() gave it; -1 for
    /// none.
    int axisCurve(int curve) const;
    /// Adds a limit line at `value` on the axis curve `curve` is drawn on, labelled `label`
    /// (such as "High 90 %") in `color` (MTrendRender::addLimitLine()). False, and nothing
    /// added, for an index of no curve or a value that is not finite.
    bool addLimitLine(int curve, double value, const QString &label, const QColor &color);
    /// Removes the limit lines addLimitLine() added.
    void clearLimitLines();
    /// The number of limit lines addLimitLine() added.
    int limitLineCount() const;
    /// Whether the legend wraps into further rows rather than leaving out the entries beyond
    /// the right edge; false at first.
    bool isLegendWrapped() const;
    /// Wraps the legend, or not (MTrendRender::setLegendWrapped()).
    void setLegendWrapped(bool wrapped);

    /// Whether the time axis shows calendar ticks in the host's time zone (on at first) rather
    /// than the time axis's GapNum gaps (MTrendRender::setCalendarTicks()).
    bool hasCalendarTicks() const;
    /// Shows calendar ticks in the host's time zone, or the GapNum gaps of the time axis.
    void setCalendarTicks(bool on);

    /// The color the trend is drawn on; white at first.
    QColor background() const;
    /// Draws the trend on `color` (MTrendRender::setBackground()), such as the gray of a
    /// calm operator screen.
    void setBackground(const QColor &color);

    /// The time the cursor line is at; NaN when the mouse does not point into the plot.
    double cursorTime() const;

    /// What the cursor's value of a curve is (cursorValue()).
    enum ValueKind
    {
        NoValue,          ///< no point at or around the time, or the line is broken there
        StoredValue,      ///< the value of a point of the curve in the time's pixel column
        InterpolatedValue ///< interpolated linearly between the points around the time
    };
    /// The value of curve `curve` at `timeMs` as the cursor shows it, over the history and the
    /// live points: that of the point nearest `timeMs` within its pixel column of the plot at the
    /// widget's size and range (StoredValue), else the linear interpolation between the last
    /// point before and the first after (InterpolatedValue); NaN with NoValue when one of those
    /// is missing or not a number, and for an index of no curve. `kind`, when given, is set.
    double cursorValue(int curve, double timeMs, ValueKind *kind = nullptr) const;

    /// Reads the curves' history from `source` from now on (null: no history; the history
    /// shown is dropped). The widget owns the source and hands it to its reader thread; the
    /// source it had is destroyed there once its read ends. Starts a read of the shown range.
    void setSource(std::unique_ptr<MTrendSource> source);
    /// Whether a source is set.
    bool hasSource() const;
    /// Sets the tag whose history curve `curve` shows (empty: none, the curve shows its live
    /// points only) and starts a read of the shown range. An index of no curve does nothing.
    void setCurveTag(int curve, const QString &tag);
    /// The tag curve `curve` reads; empty for none or an index of no curve.
    QString curveTag(int curve) const;
    /// The number of history points curve `curve` shows from the last read: of a read that
    /// gives more than capacity() points, the newest capacity() are kept.
    int historyPointCount(int curve) const;
    /// Whether a read or an export is asked for or running.
    bool isReading() const;

    /// Writes the history of curve `curve` over the shown range to `device` as CSV in the
    /// background: a header `time,value`, then a row per point in time order, the time in
    /// milliseconds since 1970 UTC, the value in the shortest form that reads back the same;
    /// with `columns` 0 every stored point, else the points the source gives for that many
    /// columns (such as the plot's width in pixels, for what the plot shows). The device is
    /// written on the reader thread: it must be open for writing and left alone until
    /// exportFinished(). False, and nothing written, for an index of no curve, a curve without
    /// a tag, no source, a null or unwritable device, or a negative column count; errorString()
    /// says which.
    bool exportCsv(QIODevice *device, int curve, int columns);
    /// The reason of the last refused export or failed read; empty when there was none.
    QString errorString() const;

    /// A size that shows the axes and a plot of some length.
    QSize sizeHint() const override;

signals:
    /// The shown range was changed by zoom, pan or setTimeRange() (not by following the
    /// newest point).
    void timeRangeChanged(double startMs, double endMs);
    /// Real-time mode was turned on or off.
    void realTimeChanged(bool on);
    /// A read of the history was asked for while none was under way (the reads asked for
    /// until the next readFinished() belong to it).
    void readStarted();
    /// The read of the newest request ended (results of older requests are dropped): `ok`
    /// false with an `error` naming the tag and the source's reason; the curves then keep the
    /// points they showed.
    void readFinished(bool ok, const QString &error);
    /// An export asked for with exportCsv() ended: `ok` false with an `error` naming the tag
    /// and the reason, such as the source's error or a failed write.
    void exportFinished(bool ok, const QString &error);

protected:
    /// Draws the trend and the cursor line.
    void paintEvent(QPaintEvent *event) override;
    /// Zooms the time axis.
    void wheelEvent(QWheelEvent *event) override;
    /// Starts a pan with the left button.
    void mousePressEvent(QMouseEvent *event) override;
    /// Pans, or moves the cursor line.
    void mouseMoveEvent(QMouseEvent *event) override;
    /// Ends a pan.
    void mouseReleaseEvent(QMouseEvent *event) override;
    /// Returns to real-time mode.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    /// Hides the cursor line.
    void leaveEvent(QEvent *event) override;
    /// Reads the history again for the new plot width.
    void resizeEvent(QResizeEvent *event) override;
    /// Reads the history of the shown range once the widget is shown.
    void showEvent(QShowEvent *event) override;

private:
    void configure(MTrendRender &render) const;
    void followNewest();
    void showRange(double startMs, double spanMs);
    void syncAxis();
    void scheduleFrame();
    QRectF plotRect() const;
    double timeAtColumn(const QRectF &plot, double x) const;
    void paintCursor(QPainter &p, const MTrendRender &render) const;
    void readShownRange();
    void takeRead(const kelvora::widgets::TrendReadResult &result);
    void takeExport(bool ok, const QString &error);

    std::unique_ptr<kelvora::widgets::TrendWidgetPrivate> d;
};

#endif
