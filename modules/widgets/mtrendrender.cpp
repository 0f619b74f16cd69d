#include "widgets/mtrendrender.h"

#include "widgets/calendarticks_p.h"
#include "widgets/mtrendgroup.h"
#include "widgets/trendthinning_p.h"

#include "curve/mbasecurvepoint.h"
#include "util/mtimeconvert.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

const QColor textColor(0x20, 0x20, 0x20);
const QColor gridColor(0xe4, 0xe4, 0xe4);
const QColor frameColor(0xb0, 0xb0, 0xb0);
constexpr double padding = 10.0;
constexpr double tickLength = 5.0;
constexpr double labelGap = 4.0;
constexpr double legendSwatch = 22.0;
constexpr double legendSpacing = 24.0;
constexpr double isolatedDot = 2.0;
// Points of a run drawn by one call: the rasteriser's memory grows with the path's length.
constexpr int pointsPerStroke = 16;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

QFont titleFont()
{
    QFont f;
    f.setPixelSize(18);
    f.setBold(true);
    return f;
}

QFont legendFont()
{
    QFont f;
    f.setPixelSize(13);
    return f;
}

// An axis font with its size in pixels, points taken at 96 per inch, so that PNG and SVG
// pictures lay text out alike whatever the resolution of the device.
QFont pixelFont(const QFont &font)
{
    QFont f = font;
    if (font.pointSizeF() > 0)
        f.setPixelSize(qMax(1, qRound(font.pointSizeF() * 96.0 / 72.0)));
    return f;
}

bool usableRange(double bottom, double top)
{
    return std::isfinite(bottom) && std::isfinite(top) && std::isfinite(top - bottom) &&
           bottom != top;
}

// The number of gaps between ticks: the axis's gap number, at least one and at most one
// per pixel of the axis's length.
int gapCount(int gapNum, double pixels)
{
    const int most = pixels > 1.0 ? int(pixels) : 1;
    return qBound(1, gapNum, most);
}

// Tick values from the lower to the upper end of a scale; with `whole` the step is rounded
// up to a whole number and the ticks fall on its multiples.
QVector<double> scaleTicks(double bottom, double top, int gaps, bool whole)
{
    const double low = qMin(bottom, top);
    const double high = qMax(bottom, top);
    QVector<double> ticks;
    if (!whole) {
        for (int i = 0; i <= gaps; ++i)
            ticks.append(low + (high - low) * i / gaps);
        return ticks;
    }
    const double step = qMax(1.0, std::ceil((high - low) / gaps));
    const double first = std::ceil(low / step) * step;
    const int n = int(std::floor((high - first) / step));
    for (int i = 0; i <= n; ++i)
        ticks.append(first + step * i);
    return ticks;
}

QString valueText(double v)
{
    return QString::number(v == 0.0 ? 0.0 : v, 'g', 6);
}

QString timeLabel(const MTimeAxis &axis, qint64 offset)
{
    if (axis.relativeTimeMode) {
        QString text;
        const unsigned int seconds = unsigned(qBound<qint64>(0, offset, UINT_MAX));
        MTimeConvert::rtime_to_string(seconds, text,
                                      axis.unitName.isEmpty() ? nullptr : &axis.unitName);
        return text;
    }
    const QString format = axis.unitName.isEmpty() ? QStringLiteral("hh:mm:ss") : axis.unitName;
    return QLocale::c().toString(axis.minTime.addSecs(offset), format);
}

// Whether the axis's format is short enough to format tick labels with: Qt's date-time
// formatting takes time that grows faster than the format's length.
bool usableTimeFormat(const MTimeAxis &axis)
{
    return axis.unitName.size() <= MTrendRender::longestTimeFormat;
}

QString timeCaption(const MTimeAxis &axis, bool hasRange)
{
    if (!hasRange)
        return QStringLiteral("no time range");

    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QString text = QLocale::c().toString(axis.minTime, format) + QStringLiteral(" – ") +
                   QLocale::c().toString(axis.maxTime, format);
    if (axis.relativeTimeMode)
        text += QStringLiteral(", labels: time since the start");
    if (axis.realTimeMode)
        text += QStringLiteral(", real-time: follows the present");
    if (!usableTimeFormat(axis))
        text += QStringLiteral(", no tick labels: the time format is longer than %1 characters")
                    .arg(MTrendRender::longestTimeFormat);
    return text;
}

// The caption of calendar ticks: the range in the zone's local time, with its abbreviation.
QString calendarCaption(const MTimeAxis &axis, bool hasRange, const QTimeZone &zone)
{
    if (!hasRange)
        return QStringLiteral("no time range");
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss t");
    const auto local = [&](const QDateTime &t) {
        return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), zone),
                                     format);
    };
    QString text = local(axis.minTime) + QStringLiteral(" – ") + local(axis.maxTime);
    if (axis.realTimeMode)
        text += QStringLiteral(", real-time: follows the present");
    return text;
}

QVector<double> axisTicks(const MFloatAxis &axis, double pixels)
{
    if (!usableRange(axis.minScale, axis.maxScale))
        return {};
    return scaleTicks(axis.minScale, axis.maxScale, gapCount(axis.gapNum, pixels),
                      axis.scaleAutoWholeNumber);
}

double axisWidth(const MFloatAxis &axis, double pixels)
{
    const QFontMetricsF fm(pixelFont(axis.font));
    double widest = fm.horizontalAdvance(axis.unitName) / 2.0;
    for (double v : axisTicks(axis, pixels))
        widest = qMax(widest, fm.horizontalAdvance(valueText(v)));
    return tickLength + labelGap + widest + padding;
}

struct LimitLine
{
    const char *name;
    const MLimitLine &line;
};

// A vertical line of one pixel across the range of each column that has one.
void drawColumnRanges(QPainter &p, const QVector<QPair<double, double>> &ranges, const QRectF &plot,
                      const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(color, 0));
    const int left = int(std::floor(plot.left()));
    for (int i = 0; i < ranges.size(); ++i) {
        const QPair<double, double> &r = ranges.at(i);
        if (r.first <= r.second)
            p.drawLine(QLineF(left + i, std::floor(r.first), left + i, std::floor(r.second)));
    }
}

// Draws a run as polylines of a bounded number of points, each starting where the one
// before ended; with round caps and joins the pieces join as one line would.
void drawRun(QPainter &p, const QPolygonF &run)
{
    for (qsizetype from = 0; from + 1 < run.size(); from += pointsPerStroke - 1) {
        const int count = int(qMin<qsizetype>(pointsPerStroke, run.size() - from));
        p.drawPolyline(run.constData() + from, count);
    }
}

} // namespace

namespace kelvora::widgets {

// The layout of a picture and what paints it.
class TrendRenderPrivate
{
public:
    struct Scale
    {
        double bottom;
        double top;
    };
    struct ValueAxisPlace
    {
        const MFloatAxis *axis;
        double x;
        bool left;
    };
    struct TimeTick
    {
        double x = 0.0;
        qint64 time = 0;   // ms since 1970 UTC
        bool grid = false; // a grid line is drawn across the plot
        QString label;     // null when the format draws no labels
        QRectF labelRect;
    };
    struct PointSpan
    {
        const QPointF *first = nullptr;
        const QPointF *last = nullptr; // one past the last point
        bool used = false;             // false: the curve's own points are drawn
        const QPointF *begin() const { return first; }
        const QPointF *end() const { return last; }
    };

    // A limit line given to the renderer: on the value axis curve `curve` is drawn on.
    struct GivenLimit
    {
        int curve;
        double value;
        QString label;
        QColor color;
    };

    TrendRenderPrivate(const MTrendGroup &group, const QSize &size) : group(group), size(size) {}

    const MFloatAxis *axisOf(int index, const MTrendCurve &curve) const;
    const ValueAxisPlace *placeOf(const MFloatAxis *axis) const;
    int legendRowsFor(double legendHeight) const;
    double legendWidth(const QString &text) const;
    void paintGivenLimits(QPainter &p) const;
    void paintLimitLine(QPainter &p, const ValueAxisPlace &place, double value, const QColor &color,
                        const QString &text) const;

    double rowOf(const MFloatAxis &axis, double value) const;
    double columnOf(double seconds) const;
    double rowOnScale(const Scale &scale, double value) const;
    double columnOnSpan(double seconds, double span) const;
    Scale curveScale(int index, const MTrendCurve &curve) const;
    PointSpan visiblePoints(int index) const;
    double timeSpan() const;
    void layOut();
    void placeAxes(const QVector<double> &widths);
    void paint(QPainter &p) const;
    void paintTitle(QPainter &p) const;
    void paintLegend(QPainter &p, const QSet<const MTrendCurve *> &ranged) const;
    QString legendText(const MTrendCurve &curve, const ValueAxisPlace *place, bool ranged) const;
    void paintTimeAxis(QPainter &p) const;
    QVector<TimeTick> shownTimeTicks() const;
    QVector<TimeTick> timeTicks(const QFontMetricsF &fm) const;
    QVector<TimeTick> timeTicksOf(int gaps, const QFontMetricsF &fm) const;
    QVector<TimeTick> calendarTimeTicks(const QFontMetricsF &fm) const;
    TimeTick placedTick(qint64 time, const QString &label, const QFontMetricsF &fm) const;
    QTimeZone shownZone() const;
    static bool labelsApart(const QVector<TimeTick> &ticks, const QFontMetricsF &fm);
    static double labelSpacing(const QFontMetricsF &fm);
    void paintValueAxis(QPainter &p, const ValueAxisPlace &place) const;
    void paintLimitLines(QPainter &p, const ValueAxisPlace &place) const;
    bool paintCurve(QPainter &p, int index, const MTrendCurve &curve) const;
    template <typename Points, typename Place>
    bool paintPoints(QPainter &p, const MTrendCurve &curve, const Points &points,
                     Place place) const;
    int pointBudget() const;
    void paintMarker(QPainter &p, const QPointF &at, const MTrendCurve &curve) const;

    const MTrendGroup &group;
    QSize size;
    QRectF plot;
    QVector<ValueAxisPlace> axes;
    QVector<PointSpan> given; // by curve index
    QVector<int> axisCurves;  // by curve index: the curve whose value axis it is drawn on, or -1
    QVector<GivenLimit> limits;
    bool legendWrapped = false;
    int legendRows = 1;
    QColor background = Qt::white;
    bool calendar = false;
    QTimeZone zone; // invalid: the system's, looked up when the ticks are laid out
};

namespace {

// The thinned points of a curve: given points in time order take the fast form.
template <typename Points, typename Place>
ThinnedCurve thinned(const Points &points, Place place, int budget)
{
    return thinnedPoints(points, place, budget);
}

ThinnedCurve thinned(const TrendRenderPrivate::PointSpan &points, const LinearPlace &place,
                     int budget)
{
    return thinnedPoints(points.first, points.last, place, budget);
}

} // namespace

// The given points of the curve within the time range, with one on either side so that the
// line runs on to the plot's edges; an unused span when the curve draws its own points.
TrendRenderPrivate::PointSpan TrendRenderPrivate::visiblePoints(int index) const
{
    if (index >= given.size() || !given.at(index).used)
        return {};
    const PointSpan &all = given.at(index);
    const MTimeAxis &t = group.timeAxis();
    if (!t.minTime.isValid() || !t.maxTime.isValid())
        return {all.first, all.first, true};
    const double start = double(t.minTime.toMSecsSinceEpoch());
    const double end = double(t.maxTime.toMSecsSinceEpoch());
    const auto byTime = [](const QPointF &a, double time) { return a.x() < time; };
    const auto timeBefore = [](double time, const QPointF &a) { return time < a.x(); };
    const QPointF *from = std::lower_bound(all.first, all.last, start, byTime);
    const QPointF *to = std::upper_bound(from, all.last, end, timeBefore);
    return {from == all.first ? from : from - 1, to == all.last ? to : to + 1, true};
}

double TrendRenderPrivate::rowOf(const MFloatAxis &axis, double value) const
{
    return rowOnScale({axis.minScale, axis.maxScale}, value);
}

double TrendRenderPrivate::columnOf(double seconds) const
{
    return columnOnSpan(seconds, timeSpan());
}

double TrendRenderPrivate::columnOnSpan(double seconds, double span) const
{
    if (!(span > 0.0))
        return notANumber;
    return plot.left() + seconds / span * plot.width();
}

double TrendRenderPrivate::rowOnScale(const Scale &scale, double value) const
{
    if (!usableRange(scale.bottom, scale.top))
        return notANumber;
    return plot.bottom() - (value - scale.bottom) / (scale.top - scale.bottom) * plot.height();
}

TrendRenderPrivate::Scale TrendRenderPrivate::curveScale(int index, const MTrendCurve &curve) const
{
    if (const MFloatAxis *axis = axisOf(index, curve))
        return {axis->minScale, axis->maxScale};
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](double y) {
        if (std::isfinite(y)) {
            low = qMin(low, y);
            high = qMax(high, y);
        }
    };
    const PointSpan live = visiblePoints(index);
    if (live.used) {
        for (const QPointF &p : live)
            take(p.y());
    } else {
        for (const MBaseCurvePoint *p : curve.valueList) {
            if (p && p->valid)
                take(p->y);
        }
    }
    if (low > high)
        return {0.0, 1.0};
    const double margin = low < high ? (high - low) / 20.0 : 1.0;
    return {low - margin, high + margin};
}

double TrendRenderPrivate::timeSpan() const
{
    const MTimeAxis &t = group.timeAxis();
    if (!t.minTime.isValid() || !t.maxTime.isValid())
        return notANumber;
    const qint64 span = t.minTime.msecsTo(t.maxTime);
    return span > 0 ? double(span) / 1000.0 : notANumber;
}

void TrendRenderPrivate::layOut()
{
    axes.clear();
    for (int i = 0; i < group.CurveNum(); ++i) {
        const MTrendCurve *c = group.trendCurveAt(i);
        if (c && c->valueAxis())
            axes.append({c->valueAxis(), 0.0, axes.size() % 2 == 0});
    }
    const QFontMetricsF timeMetrics(pixelFont(group.timeAxis().font));
    double captionHeight = timeMetrics.height();
    for (const ValueAxisPlace &a : qAsConst(axes))
        captionHeight = qMax(captionHeight, QFontMetricsF(pixelFont(a.axis->font)).height());
    const double legendRow = QFontMetricsF(legendFont()).height();
    legendRows = legendWrapped ? legendRowsFor(legendRow) : 1;
    const double top = padding + QFontMetricsF(titleFont()).height() + padding +
                       legendRows * legendRow + padding + captionHeight + labelGap;
    const double bottom = tickLength + labelGap + 2 * timeMetrics.height() + labelGap + padding;
    double left = padding;
    double right = padding + timeMetrics.horizontalAdvance(QStringLiteral("00:00:00")) / 2;
    // Once the axes fill the picture's width there is no room for a plot, and nothing of the
    // axes is drawn: those beyond are not measured.
    QVector<double> widths(axes.size(), 0.0);
    for (int i = 0; i < axes.size() && left + right < size.width(); ++i) {
        widths[i] = axisWidth(*axes.at(i).axis, size.height() - top - bottom);
        (axes.at(i).left ? left : right) += widths.at(i);
    }
    plot = QRectF(QPointF(left, top), QPointF(size.width() - right, size.height() - bottom));
    placeAxes(widths);
}

void TrendRenderPrivate::placeAxes(const QVector<double> &widths)
{
    double leftX = plot.left();
    double rightX = plot.right();
    for (int i = 0; i < axes.size(); ++i) {
        double &x = axes[i].left ? leftX : rightX;
        axes[i].x = x;
        x += axes[i].left ? -widths.at(i) : widths.at(i);
    }
}

void TrendRenderPrivate::paint(QPainter &p) const
{
    p.save();
    p.fillRect(QRect(QPoint(0, 0), size), background);
    QSet<const MTrendCurve *> ranged;
    if (plot.isValid()) {
        paintTimeAxis(p);
        for (const ValueAxisPlace &a : axes) {
            paintLimitLines(p, a);
            paintValueAxis(p, a);
        }
        paintGivenLimits(p);
        for (int i = 0; i < group.CurveNum(); ++i) {
            const MTrendCurve *c = group.trendCurveAt(i);
            if (c && !paintCurve(p, i, *c))
                ranged.insert(c);
        }
    }
    paintTitle(p);
    paintLegend(p, ranged);
    p.restore();
}

void TrendRenderPrivate::paintTitle(QPainter &p) const
{
    p.setFont(titleFont());
    p.setPen(textColor);
    const QRectF band(padding, padding, size.width() - 2 * padding,
                      QFontMetricsF(titleFont()).height());
    p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, group.name);
}

// The axes were placed in curve order, so each curve's own axis is found at the next place; a
// curve drawn on another's axis finds that axis's place. The entries that would start beyond
// the picture's right edge are left out; a wrapped legend goes on in the next row instead, as
// long as the rows laid out for it last.
void TrendRenderPrivate::paintLegend(QPainter &p, const QSet<const MTrendCurve *> &ranged) const
{
    const QFontMetricsF fm(legendFont());
    p.setFont(legendFont());
    p.setRenderHint(QPainter::Antialiasing);
    double y = padding + QFontMetricsF(titleFont()).height() + padding + fm.height() / 2;
    double x = padding;
    int row = 0;
    int nextAxis = 0;
    for (int i = 0; i < group.CurveNum() && row < legendRows; ++i) {
        const MTrendCurve *c = group.trendCurveAt(i);
        if (!c)
            continue;
        const ValueAxisPlace *place = nullptr;
        if (nextAxis < axes.size() && axes.at(nextAxis).axis == c->valueAxis())
            place = &axes.at(nextAxis++);
        else if (!c->valueAxis())
            place = placeOf(axisOf(i, *c));
        const QString text = legendText(*c, place, ranged.contains(c));
        const double width = legendWidth(text);
        if (legendWrapped && x > padding && x + width - legendSpacing > size.width() - padding) {
            if (++row == legendRows)
                break;
            x = padding;
            y += fm.height();
        } else if (x >= size.width()) {
            break;
        }
        p.setPen(QPen(c->lineColor, 2));
        p.drawLine(QPointF(x, y), QPointF(x + legendSwatch, y));
        paintMarker(p, QPointF(x + legendSwatch / 2, y), *c);
        p.setPen(textColor);
        p.drawText(QPointF(x + legendSwatch + labelGap, y + fm.ascent() / 2 - fm.descent() / 2),
                   text);
        x += width;
    }
}

// The room a legend entry takes: its swatch, its text and the space to the next.
double TrendRenderPrivate::legendWidth(const QString &text) const
{
    return legendSwatch + labelGap + QFontMetricsF(legendFont()).horizontalAdvance(text) +
           legendSpacing;
}

// The rows a wrapped legend needs for its entries, at most as many as fill a quarter of the
// picture's height (and at least one): the entries beyond are not measured.
int TrendRenderPrivate::legendRowsFor(double rowHeight) const
{
    const int most = qMax(1, int(size.height() / 4 / rowHeight));
    int rows = 1;
    double x = padding;
    for (int i = 0; i < group.CurveNum(); ++i) {
        const MTrendCurve *c = group.trendCurveAt(i);
        if (!c)
            continue;
        const MFloatAxis *axis = axisOf(i, *c);
        // The side is not known before the axes are placed; it does not change the width much.
        const QString unit =
            axis && !axis->unitName.isEmpty() ? axis->unitName + QStringLiteral(", ") : QString();
        const QString text = axis ? QStringLiteral("%1 (%2right axis)").arg(c->name, unit)
                                  : c->name + QStringLiteral(" (no value axis)");
        const double width = legendWidth(text);
        if (x > padding && x + width - legendSpacing > size.width() - padding) {
            if (rows == most)
                return rows;
            ++rows;
            x = padding;
        }
        x += width;
    }
    return rows;
}

// The value axis a curve is drawn on: its own, or that of the curve given for it; null for none.
const MFloatAxis *TrendRenderPrivate::axisOf(int index, const MTrendCurve &curve) const
{
    if (curve.valueAxis())
        return curve.valueAxis();
    const int other = index < axisCurves.size() ? axisCurves.at(index) : -1;
    const MTrendCurve *c = other >= 0 ? group.trendCurveAt(other) : nullptr;
    return c ? c->valueAxis() : nullptr;
}

const TrendRenderPrivate::ValueAxisPlace *TrendRenderPrivate::placeOf(const MFloatAxis *axis) const
{
    for (const ValueAxisPlace &a : axes) {
        if (axis && a.axis == axis)
            return &a;
    }
    return nullptr;
}

QString TrendRenderPrivate::legendText(const MTrendCurve &curve, const ValueAxisPlace *place,
                                       bool ranged) const
{
    const QString drawn =
        ranged ? QStringLiteral(", drawn as its range per pixel column") : QString();
    if (!place)
        return curve.name + QStringLiteral(" (no value axis%1)").arg(drawn);
    const QString unit =
        place->axis->unitName.isEmpty() ? QString() : place->axis->unitName + QStringLiteral(", ");
    return QStringLiteral("%1 (%2%3 axis%4)")
        .arg(curve.name, unit, place->left ? QStringLiteral("left") : QStringLiteral("right"),
             drawn);
}

void TrendRenderPrivate::paintTimeAxis(QPainter &p) const
{
    const MTimeAxis &t = group.timeAxis();
    const QFontMetricsF fm(pixelFont(t.font));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(frameColor);
    p.drawRect(plot);
    const double span = timeSpan();
    const bool hasRange = span > 0.0;
    p.setFont(pixelFont(t.font));
    if (hasRange) {
        for (const TimeTick &tick : shownTimeTicks()) {
            p.setPen(gridColor);
            if (tick.grid)
                p.drawLine(QPointF(tick.x, plot.top() + 1), QPointF(tick.x, plot.bottom() - 1));
            p.setPen(t.color);
            p.drawLine(QPointF(tick.x, plot.bottom()), QPointF(tick.x, plot.bottom() + tickLength));
            if (!tick.label.isNull())
                p.drawText(tick.labelRect, Qt::AlignLeft | Qt::AlignTop, tick.label);
        }
    }
    p.setPen(QPen(t.color, 2));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caption(plot.left(), plot.bottom() + tickLength + labelGap + fm.height(),
                         plot.width(), fm.height() + labelGap);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignBottom,
               calendar ? calendarCaption(t, hasRange, shownZone()) : timeCaption(t, hasRange));
}

// The ticks as drawn: where even two labels do not fit, those that would run into the one
// before are left out (their label null).
QVector<TrendRenderPrivate::TimeTick> TrendRenderPrivate::shownTimeTicks() const
{
    if (!(timeSpan() > 0.0))
        return {};
    const QFontMetricsF fm(pixelFont(group.timeAxis().font));
    QVector<TimeTick> ticks = timeTicks(fm);
    double labelsEnd = -std::numeric_limits<double>::infinity();
    for (TimeTick &tick : ticks) {
        if (tick.label.isNull())
            continue;
        if (tick.labelRect.left() >= labelsEnd)
            labelsEnd = tick.labelRect.right() + labelSpacing(fm);
        else
            tick.label = QString();
    }
    return ticks;
}

// The ticks of GapNum gaps across the range, or of fewer gaps where the labels of that many
// would run into each other: the most gaps, up to GapNum, whose labels all stand apart. The
// widest label of a try bounds the next, so that few tries are made.
QVector<TrendRenderPrivate::TimeTick> TrendRenderPrivate::timeTicks(const QFontMetricsF &fm) const
{
    if (calendar && !group.timeAxis().relativeTimeMode)
        return calendarTimeTicks(fm);
    const int most = gapCount(group.timeAxis().gapNum, plot.width());
    QVector<TimeTick> ticks = timeTicksOf(most, fm);
    if (!usableTimeFormat(group.timeAxis()) || labelsApart(ticks, fm))
        return ticks;
    double widest = 0.0;
    for (const TimeTick &tick : qAsConst(ticks))
        widest = qMax(widest, tick.labelRect.width());
    int gaps = qBound(1, int(plot.width() / (widest + labelSpacing(fm))), most - 1);
    for (ticks = timeTicksOf(gaps, fm); gaps > 1 && !labelsApart(ticks, fm);)
        ticks = timeTicksOf(--gaps, fm);
    return ticks;
}

// The ticks of `gaps` gaps across the range, each label's rectangle centered under its tick
// and moved inside the picture where it would stick out.
QVector<TrendRenderPrivate::TimeTick> TrendRenderPrivate::timeTicksOf(int gaps,
                                                                      const QFontMetricsF &fm) const
{
    const MTimeAxis &t = group.timeAxis();
    const double span = timeSpan();
    QVector<TimeTick> ticks;
    ticks.reserve(gaps + 1);
    for (int i = 0; i <= gaps; ++i) {
        const qint64 offset = qRound64(span * i / gaps);
        TimeTick tick;
        tick.x = columnOf(double(offset));
        tick.time = t.minTime.toMSecsSinceEpoch() + offset * 1000;
        tick.grid = i > 0 && i < gaps;
        if (usableTimeFormat(t)) {
            tick.label = timeLabel(t, offset);
            const double width = fm.horizontalAdvance(tick.label);
            tick.labelRect = QRectF(tick.x - width / 2, plot.bottom() + tickLength + labelGap,
                                    width, fm.height());
            if (tick.labelRect.right() > size.width())
                tick.labelRect.moveRight(size.width());
            if (tick.labelRect.left() < 0)
                tick.labelRect.moveLeft(0);
        }
        ticks.append(tick);
    }
    return ticks;
}

// The ticks of the shortest step of the ladder whose labels all stand apart; steps that would
// give more ticks than labels of the narrowest kind fit are not tried.
QVector<TrendRenderPrivate::TimeTick>
TrendRenderPrivate::calendarTimeTicks(const QFontMetricsF &fm) const
{
    const MTimeAxis &t = group.timeAxis();
    const qint64 start = t.minTime.toMSecsSinceEpoch();
    const qint64 end = t.maxTime.toMSecsSinceEpoch();
    const double narrowest = fm.horizontalAdvance(QStringLiteral("0000")) + labelSpacing(fm);
    const int most = qMax(2, int(plot.width() / narrowest) + 1);
    const QTimeZone z = shownZone();
    // Where no step's labels stand apart, the longest step that gave ticks: drawing leaves out
    // the labels that run into the one before.
    QVector<TimeTick> fallback;
    for (const CalendarStep &step : calendarLadder()) {
        if (double(end - start) / step.approximateMs() > most)
            continue;
        QVector<TimeTick> ticks;
        for (const CalendarTick &c : calendarTicks(start, end, step, z, most + 1))
            ticks.append(placedTick(c.time, c.label, fm));
        if (!ticks.isEmpty() && labelsApart(ticks, fm))
            return ticks;
        if (!ticks.isEmpty())
            fallback = ticks;
    }
    return fallback;
}

// A calendar tick at its column, its label centered under it and moved inside the picture
// where it would stick out; a grid line unless it is at the plot's edge.
TrendRenderPrivate::TimeTick TrendRenderPrivate::placedTick(qint64 time, const QString &label,
                                                            const QFontMetricsF &fm) const
{
    TimeTick tick;
    tick.time = time;
    tick.x = columnOf(double(time - group.timeAxis().minTime.toMSecsSinceEpoch()) / 1000.0);
    tick.grid = tick.x > plot.left() + 0.5 && tick.x < plot.right() - 0.5;
    tick.label = label;
    const double width = fm.horizontalAdvance(label);
    tick.labelRect =
        QRectF(tick.x - width / 2, plot.bottom() + tickLength + labelGap, width, fm.height());
    if (tick.labelRect.right() > size.width())
        tick.labelRect.moveRight(size.width());
    if (tick.labelRect.left() < 0)
        tick.labelRect.moveLeft(0);
    return tick;
}

QTimeZone TrendRenderPrivate::shownZone() const
{
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

// Whether each label ends a space before the next begins.
bool TrendRenderPrivate::labelsApart(const QVector<TimeTick> &ticks, const QFontMetricsF &fm)
{
    for (int i = 1; i < ticks.size(); ++i) {
        if (ticks.at(i).labelRect.left() < ticks.at(i - 1).labelRect.right() + labelSpacing(fm))
            return false;
    }
    return true;
}

// The least room between two time labels.
double TrendRenderPrivate::labelSpacing(const QFontMetricsF &fm)
{
    return fm.horizontalAdvance(QLatin1Char(' '));
}

void TrendRenderPrivate::paintValueAxis(QPainter &p, const ValueAxisPlace &place) const
{
    const MFloatAxis &a = *place.axis;
    const QFontMetricsF fm(pixelFont(a.font));
    const double out = place.left ? -1.0 : 1.0;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(a.color, 2));
    p.drawLine(QPointF(place.x, plot.top()), QPointF(place.x, plot.bottom()));
    p.setFont(pixelFont(a.font));
    p.setPen(a.color);
    const double labelWidth = axisWidth(a, plot.height());
    const Qt::Alignment side = place.left ? Qt::AlignRight : Qt::AlignLeft;
    for (double v : axisTicks(a, plot.height())) {
        const double y = rowOf(a, v);
        p.drawLine(QPointF(place.x, y), QPointF(place.x + out * tickLength, y));
        const double inner = place.x + out * (tickLength + labelGap);
        const QRectF label(place.left ? inner - labelWidth : inner, y - fm.height() / 2, labelWidth,
                           fm.height());
        p.setRenderHint(QPainter::Antialiasing);
        p.drawText(label, int(side | Qt::AlignVCenter), valueText(v));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caption(place.x - labelWidth, plot.top() - labelGap - fm.height(), 2 * labelWidth,
                         fm.height());
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignBottom, a.unitName);
}

void TrendRenderPrivate::paintLimitLines(QPainter &p, const ValueAxisPlace &place) const
{
    const MFloatAxis &a = *place.axis;
    const LimitLine lines[] = {{"TTL", a.ttl}, {"TL", a.tl}, {"BL", a.bl}, {"BBL", a.bbl}};
    for (const LimitLine &l : lines) {
        if (l.line.enabled)
            paintLimitLine(p, place, l.line.value, l.line.color,
                           QLatin1String(l.name) + QLatin1Char(' ') + valueText(l.line.value));
    }
}

// The limit lines given to the renderer, each on the axis its curve is drawn on.
void TrendRenderPrivate::paintGivenLimits(QPainter &p) const
{
    for (const GivenLimit &l : limits) {
        const MTrendCurve *c = group.trendCurveAt(l.curve);
        const ValueAxisPlace *place = c ? placeOf(axisOf(l.curve, *c)) : nullptr;
        if (place)
            paintLimitLine(p, *place, l.value, l.color, l.label);
    }
}

// A dashed line across the plot at `value` on the place's axis, labelled beside that axis;
// nothing when the value is off the scale.
void TrendRenderPrivate::paintLimitLine(QPainter &p, const ValueAxisPlace &place, double value,
                                        const QColor &color, const QString &text) const
{
    const double y = rowOf(*place.axis, value);
    if (!(y >= plot.top() && y <= plot.bottom()))
        return;
    const QFontMetricsF fm(pixelFont(place.axis->font));
    p.setFont(pixelFont(place.axis->font));
    const double row = std::round(y);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(color, 2, Qt::DashLine));
    p.drawLine(QPointF(plot.left() + 1, row), QPointF(plot.right() - 1, row));
    const QRectF label(plot.left() + labelGap, row - 1 - fm.height(), plot.width() - 2 * labelGap,
                       fm.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color);
    p.drawText(label, int((place.left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom), text);
}

bool TrendRenderPrivate::paintCurve(QPainter &p, int index, const MTrendCurve &curve) const
{
    const Scale scale = curveScale(index, curve);
    // The span and the start once: a local date-time looks the time zone up on every use.
    const double span = timeSpan();
    const PointSpan live = visiblePoints(index);
    if (!live.used) {
        return paintPoints(p, curve, curve.valueList, [&](const MBaseCurvePoint *pt, QPointF &at) {
            if (!pt)
                return false;
            at = pt->valid ? QPointF(columnOnSpan(pt->x, span), rowOnScale(scale, pt->y))
                           : QPointF(notANumber, notANumber);
            return true;
        });
    }
    const double start = double(group.timeAxis().minTime.toMSecsSinceEpoch());
    const double x0 = columnOnSpan(0, span);
    const double xPerMs = (columnOnSpan(1, span) - x0) / 1000.0;
    const double y0 = rowOnScale(scale, 0);
    const double yPerValue = rowOnScale(scale, 1) - y0;
    return paintPoints(p, curve, live, LinearPlace{x0 - xPerMs * start, xPerMs, y0, yPerValue});
}

template <typename Points, typename Place>
bool TrendRenderPrivate::paintPoints(QPainter &p, const MTrendCurve &curve, const Points &points,
                                     Place place) const
{
    p.save();
    p.setClipRect(plot);
    const ThinnedCurve curvePoints = thinned(points, place, pointBudget());
    if (curvePoints.gaveUp()) {
        drawColumnRanges(p, columnRanges(points, place, plot), plot, curve.lineColor);
        p.restore();
        return false;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(curve.lineColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(curve.lineColor);
    for (const QPolygonF &run : curvePoints.runs)
        drawRun(p, run);
    // A valid point between two invalid ones still shows, as a dot.
    for (const QPointF &at : curvePoints.dots)
        p.drawEllipse(at, isolatedDot, isolatedDot);
    for (const QPolygonF &run : curvePoints.runs) {
        for (const QPointF &at : run)
            paintMarker(p, at, curve);
    }
    for (const QPointF &at : curvePoints.dots)
        paintMarker(p, at, curve);
    p.restore();
    return true;
}

// Points that a curve may keep after thinning: four per pixel column and run, twice over.
int TrendRenderPrivate::pointBudget() const
{
    return 8 * qMax(1, int(plot.width()));
}

void TrendRenderPrivate::paintMarker(QPainter &p, const QPointF &at, const MTrendCurve &curve) const
{
    const double w = qBound(0, curve.pointSize, qMax(1, size.height())) / 2.0;
    const QRectF box(at.x() - w, at.y() - w, 2 * w, 2 * w);
    p.save();
    p.setPen(QPen(curve.lineColor, 1.5));
    p.setBrush(curve.lineColor);
    switch (curve.pointStyle) {
    case MTrendRender::Circle:
        p.drawEllipse(box);
        break;
    case MTrendRender::Square:
        p.drawRect(box);
        break;
    case MTrendRender::Triangle:
        p.drawPolygon(QPolygonF({QPointF(at.x(), box.top()), box.bottomRight(), box.bottomLeft()}));
        break;
    case MTrendRender::Cross:
        p.setPen(QPen(curve.lineColor, 2));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    default:
        break;
    }
    p.restore();
}

} // namespace kelvora::widgets

using kelvora::widgets::TrendRenderPrivate;

MTrendRender::MTrendRender(const MTrendGroup &group, const QSize &size)
    : d(std::make_unique<TrendRenderPrivate>(group, size))
{
    d->layOut();
}

MTrendRender::~MTrendRender() = default;

QRectF MTrendRender::plotRect() const
{
    return d->plot;
}

double MTrendRender::rowOf(const MFloatAxis &axis, double value) const
{
    return d->rowOf(axis, value);
}

double MTrendRender::columnOf(double seconds) const
{
    return d->columnOf(seconds);
}

void MTrendRender::setCurvePoints(int index, const QPointF *points, qsizetype count)
{
    const int curves = d->group.CurveNum();
    if (index < 0 || index >= curves || count < 0 || (count > 0 && !points))
        return;
    if (d->given.size() < curves)
        d->given.resize(curves);
    d->given[index] = {points, points + count, true};
}

void MTrendRender::setAxisCurve(int index, int axisCurve)
{
    const int curves = d->group.CurveNum();
    if (index < 0 || index >= curves)
        return;
    if (d->axisCurves.size() < curves)
        d->axisCurves.insert(d->axisCurves.end(), curves - d->axisCurves.size(), -1);
    d->axisCurves[index] = axisCurve >= 0 && axisCurve < curves ? axisCurve : -1;
    if (d->legendWrapped)
        d->layOut();
}

void MTrendRender::addLimitLine(int index, double value, const QString &label, const QColor &color)
{
    if (index >= 0 && index < d->group.CurveNum() && std::isfinite(value))
        d->limits.append({index, value, label, color});
}

void MTrendRender::setLegendWrapped(bool wrapped)
{
    if (d->legendWrapped == wrapped)
        return;
    d->legendWrapped = wrapped;
    d->layOut();
}

void MTrendRender::setBackground(const QColor &color)
{
    d->background = color;
}

void MTrendRender::setCalendarTicks(bool on)
{
    d->calendar = on;
}

bool MTrendRender::hasCalendarTicks() const
{
    return d->calendar;
}

void MTrendRender::setTimeZone(const QTimeZone &zone)
{
    d->zone = zone;
}

QTimeZone MTrendRender::timeZone() const
{
    return d->shownZone();
}

QVector<qint64> MTrendRender::timeTickTimes() const
{
    QVector<qint64> times;
    for (const TrendRenderPrivate::TimeTick &tick : d->shownTimeTicks())
        times.append(tick.time);
    return times;
}

QStringList MTrendRender::timeTickLabels() const
{
    QStringList labels;
    for (const TrendRenderPrivate::TimeTick &tick : d->shownTimeTicks())
        labels.append(tick.label);
    return labels;
}

void MTrendRender::paint(QPainter &painter) const
{
    d->paint(painter);
}

QImage MTrendRender::toImage() const
{
    QImage image(d->size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    QPainter p(&image);
    d->paint(p);
    return image;
}
