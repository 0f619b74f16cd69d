/*
 * Draws a group of time curves with title, legend, time axis and value axes, onto a painter or
 * into an image. The constructor works out the geometry: margins are summed from font heights and
 * label widths, and what remains is `plot`, the rectangle that times and values are mapped onto.
 * The paint methods rely on the same sums, so a margin changed in layOut() has to be changed in
 * the method that draws into it. A position that cannot be computed travels as NaN and is left out
 * of the drawing.
 */
#include "trendrender.h"

#include "trendgroup.h"

#include "curve/mbasecurvepoint.h"
#include "util/mtimeconvert.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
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

// Marks a position or span that does not exist. Comparisons such as > and <= with it are false and
// std::isfinite() rejects it, which the callers rely on.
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
    // A font sized in pixels reports -1 points and is kept as it is. 12 points become 16 pixels;
    // the lower bound of 1 is there because a pixel size must be above zero.
    if (font.pointSizeF() > 0)
        f.setPixelSize(qMax(1, qRound(font.pointSizeF() * 96.0 / 72.0)));
    return f;
}

// The difference is tested too, because two finite ends can lie too far apart for a double, as
// -1e308 and 1e308 do. A bottom above the top is accepted and gives a scale that runs downwards.
bool usableRange(double bottom, double top)
{
    return std::isfinite(bottom) && std::isfinite(top) && std::isfinite(top - bottom) &&
           bottom != top;
}

// The number of gaps between ticks: the axis's gap number, at least one and at most one
// per pixel of the axis's length.
int gapCount(int gapNum, double pixels)
{
    // Keeps a large gap number from producing more ticks than there are pixels: 500 gaps on 300.5
    // pixels become 300, and a gap number of 0 becomes 1.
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
        // Each tick is computed from its index, so rounding errors do not add up along the scale.
        for (int i = 0; i <= gaps; ++i)
            ticks.append(low + (high - low) * i / gaps);
        return ticks;
    }
    // From 3 to 47 with 5 gaps the step is 8.8 rounded up to 9, the first tick is 9 and n is 4,
    // giving 9, 18, 27, 36 and 45. The ends need not carry a tick, and from 0.2 to 0.8 n is -1 and
    // there are none.
    const double step = qMax(1.0, std::ceil((high - low) / gaps));
    const double first = std::ceil(low / step) * step;
    const int n = int(std::floor((high - first) / step));
    for (int i = 0; i <= n; ++i)
        ticks.append(first + step * i);
    return ticks;
}

QString valueText(double v)
{
    // Negative zero compares equal to 0.0 and is replaced, so that no label reads "-0". With six
    // significant digits 1234567 shows as 1.23457e+06.
    return QString::number(v == 0.0 ? 0.0 : v, 'g', 6);
}

QString timeLabel(const MTimeAxis &axis, qint64 offset)
{
    QString text;
    if (axis.relativeTimeMode) {
        // Bounded before the cast, since a negative offset would turn into a huge unsigned number.
        const unsigned int seconds = unsigned(qBound<qint64>(0, offset, UINT_MAX));
        MTimeConvert::rtime_to_string(seconds, text,
                                      axis.unitName.isEmpty() ? nullptr : &axis.unitName);
        return text;
    }
    // On a time axis `unitName` serves as the label format.
    const QString format = axis.unitName.isEmpty() ? QStringLiteral("hh:mm:ss") : axis.unitName;
    return QLocale::c().toString(axis.minTime.addSecs(offset), format);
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
    // The unit name is centred on the axis line, so just half of it needs room on the outer side.
    double widest = fm.horizontalAdvance(axis.unitName) / 2.0;
    for (double v : axisTicks(axis, pixels))
        widest = qMax(widest, fm.horizontalAdvance(valueText(v)));
    return tickLength + labelGap + widest + padding;
}

// Pairs a limit line with its label. The line is held by reference, so the axis must outlive this
// object.
struct LimitLine
{
    const char *name;
    const MLimitLine &line;
};

} // namespace

TrendRender::TrendRender(const TrendGroup &group, const QSize &size) : group(group), size(size)
{
    layOut();
}

double TrendRender::rowOf(const MFloatAxis &axis, double value) const
{
    return rowOnScale({axis.minScale, axis.maxScale}, value);
}

double TrendRender::columnOf(double seconds) const
{
    const double span = timeSpan();
    // Written as a negation so that the NaN of a missing time range is caught as well.
    if (!(span > 0.0))
        return notANumber;
    return plot.left() + seconds / span * plot.width();
}

double TrendRender::rowOnScale(const Scale &scale, double value) const
{
    if (!usableRange(scale.bottom, scale.top))
        return notANumber;
    // Rows grow downwards, so values are measured up from the bottom. On a scale from 0 to 10 and
    // a plot from row 100 to 300, the value 2.5 lands on 300 - 0.25 * 200 = 250. On a reversed
    // scale both differences change sign and the formula still holds.
    return plot.bottom() - (value - scale.bottom) / (scale.top - scale.bottom) * plot.height();
}

TrendRender::Scale TrendRender::curveScale(const TrendCurve &curve) const
{
    if (curve.valueAxis)
        return {curve.valueAxis->minScale, curve.valueAxis->maxScale};
    // Starts with the ends the wrong way round; if they are still so after the loop, no valid
    // finite point was found and 0 to 1 is used.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const MBaseCurvePoint *p : curve.valueList) {
        if (p && p->valid && std::isfinite(p->y)) {
            low = qMin(low, p->y);
            high = qMax(high, p->y);
        }
    }
    if (low > high)
        return {0.0, 1.0};
    // A twentieth of the range is left free on both sides: 10 to 30 becomes 9 to 31. A constant
    // value of 5 has no range and gets 4 to 6, which keeps the scale usable.
    const double margin = low < high ? (high - low) / 20.0 : 1.0;
    return {low - margin, high + margin};
}

double TrendRender::timeSpan() const
{
    const MTimeAxis &t = group.timeAxis;
    if (!t.minTime.isValid() || !t.maxTime.isValid())
        return notANumber;
    // Counted in whole seconds, so times less than a second apart count as no range, as do times
    // in reverse order.
    const qint64 span = t.minTime.secsTo(t.maxTime);
    return span > 0 ? double(span) : notANumber;
}

void TrendRender::layOut()
{
    axes.clear();
    // The number of axes placed so far picks the side: the first goes left, the second right, the
    // third left again. Curves without an axis of their own take no place.
    for (int i = 0; i < group.CurveNum(); ++i) {
        const TrendCurve *c = group.TrendCurveAt(i);
        if (c && c->valueAxis)
            axes.append({c->valueAxis.get(), 0.0, axes.size() % 2 == 0});
    }
    const QFontMetricsF timeMetrics(pixelFont(group.timeAxis.font));
    // The axis names share one band above the plot, which has to fit the tallest of their fonts.
    double captionHeight = timeMetrics.height();
    for (const ValueAxisPlace &a : qAsConst(axes))
        captionHeight = qMax(captionHeight, QFontMetricsF(pixelFont(a.axis->font)).height());
    const double top = padding + QFontMetricsF(titleFont()).height() + padding +
                       QFontMetricsF(legendFont()).height() + padding + captionHeight + labelGap;
    // Room for the ticks and two lines in the time axis font: the labels and the caption below
    // them.
    const double bottom = tickLength + labelGap + 2 * timeMetrics.height() + labelGap + padding;
    double left = padding;
    // The last time label is centred on the right edge of the plot, so about half of it sticks
    // out.
    double right = padding + timeMetrics.horizontalAdvance(QStringLiteral("00:00:00")) / 2;
    QVector<double> widths;
    for (const ValueAxisPlace &a : qAsConst(axes)) {
        // The width depends on the tick labels and these on the plot's height, so the top and
        // bottom margins must be known first.
        widths.append(axisWidth(*a.axis, size.height() - top - bottom));
        (a.left ? left : right) += widths.last();
    }
    // In a picture too small for its margins the corners cross and the rectangle is not valid;
    // paint() then draws just the title and the legend.
    plot = QRectF(QPointF(left, top), QPointF(size.width() - right, size.height() - bottom));
    placeAxes(widths);
}

void TrendRender::placeAxes(const QVector<double> &widths)
{
    double leftX = plot.left();
    double rightX = plot.right();
    for (int i = 0; i < axes.size(); ++i) {
        // A reference to the running edge of that side, so each axis starts where the one inside
        // it ends. With the plot's left at 120 and a first left width of 50, the left axes stand
        // at 120 and 70.
        double &x = axes[i].left ? leftX : rightX;
        axes[i].x = x;
        x += axes[i].left ? -widths.at(i) : widths.at(i);
    }
}

void TrendRender::paint(QPainter &p) const
{
    p.save();
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    if (plot.isValid()) {
        // The order is the stacking order: grid and frame lie lowest and the curves come last,
        // over axes and limit lines.
        paintTimeAxis(p);
        for (const ValueAxisPlace &a : axes) {
            paintLimitLines(p, a);
            paintValueAxis(p, a);
        }
        for (int i = 0; i < group.CurveNum(); ++i) {
            if (const TrendCurve *c = group.TrendCurveAt(i))
                paintCurve(p, *c);
        }
    }
    paintTitle(p);
    paintLegend(p);
    p.restore();
}

QImage TrendRender::toImage() const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation gives a null image, which a painter cannot draw on; the
    // caller has to check for it.
    if (image.isNull())
        return image;
    QPainter p(&image);
    paint(p);
    return image;
}

void TrendRender::paintTitle(QPainter &p) const
{
    p.setFont(titleFont());
    p.setPen(textColor);
    const QRectF band(padding, padding, size.width() - 2 * padding,
                      QFontMetricsF(titleFont()).height());
    p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, group.name);
}

void TrendRender::paintLegend(QPainter &p) const
{
    const QFontMetricsF fm(legendFont());
    p.setFont(legendFont());
    p.setRenderHint(QPainter::Antialiasing);
    // The middle of the legend's row, from the same sums as the top margin in layOut().
    const double y = padding + QFontMetricsF(titleFont()).height() + padding + fm.height() / 2;
    double x = padding;
    for (int i = 0; i < group.CurveNum(); ++i) {
        const TrendCurve *c = group.TrendCurveAt(i);
        if (!c)
            continue;
        p.setPen(QPen(c->lineColor, 2));
        p.drawLine(QPointF(x, y), QPointF(x + legendSwatch, y));
        paintMarker(p, QPointF(x + legendSwatch / 2, y), *c);
        x += legendSwatch + labelGap;
        const QString text = legendText(*c);
        p.setPen(textColor);
        // drawText() takes the baseline here; shifting it by half of ascent minus descent centres
        // the text on the line sample.
        p.drawText(QPointF(x, y + fm.ascent() / 2 - fm.descent() / 2), text);
        x += fm.horizontalAdvance(text) + legendSpacing;
    }
}

QString TrendRender::legendText(const TrendCurve &curve) const
{
    // Axes are matched by address. A curve without one has a null pointer, which matches no entry,
    // and falls through to the last line.
    for (const ValueAxisPlace &a : axes) {
        if (a.axis == curve.valueAxis.get())
            return QStringLiteral("%1 (%2, %3 axis)")
                .arg(curve.name, a.axis->unitName,
                     a.left ? QStringLiteral("left") : QStringLiteral("right"));
    }
    return curve.name + QStringLiteral(" (no value axis)");
}

void TrendRender::paintTimeAxis(QPainter &p) const
{
    const MTimeAxis &t = group.timeAxis;
    const QFontMetricsF fm(pixelFont(t.font));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(frameColor);
    p.drawRect(plot);
    const double span = timeSpan();
    const bool hasRange = span > 0.0;
    p.setFont(pixelFont(t.font));
    if (hasRange) {
        const int gaps = gapCount(t.gapNum, plot.width());
        for (int i = 0; i <= gaps; ++i) {
            // Rounded to a whole second before the column is computed, so that the tick stands
            // where its label says. A span of 10 seconds in 4 gaps gives 0, 3, 5, 8 and 10.
            const qint64 offset = qRound64(span * i / gaps);
            const double x = columnOf(double(offset));
            p.setPen(gridColor);
            // The first and last positions lie on the frame and need no grid line.
            if (i > 0 && i < gaps)
                p.drawLine(QPointF(x, plot.top() + 1), QPointF(x, plot.bottom() - 1));
            p.setPen(t.color);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + tickLength));
            // As wide as the plot and centred on the tick, which leaves the text room to both
            // sides.
            const QRectF label(x - plot.width() / 2, plot.bottom() + tickLength + labelGap,
                               plot.width(), fm.height());
            p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, timeLabel(t, offset));
        }
    }
    p.setPen(QPen(t.color, 2));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.setRenderHint(QPainter::Antialiasing);
    // The second of the two text lines that layOut() reserves below the plot. It is drawn without
    // a time range too, and then says so.
    const QRectF caption(plot.left(), plot.bottom() + tickLength + labelGap + fm.height(),
                         plot.width(), fm.height() + labelGap);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignBottom, timeCaption(t, hasRange));
}

void TrendRender::paintValueAxis(QPainter &p, const ValueAxisPlace &place) const
{
    const MFloatAxis &a = *place.axis;
    const QFontMetricsF fm(pixelFont(a.font));
    // The direction away from the plot, so one set of formulas serves both sides.
    const double out = place.left ? -1.0 : 1.0;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(a.color, 2));
    p.drawLine(QPointF(place.x, plot.top()), QPointF(place.x, plot.bottom()));
    p.setFont(pixelFont(a.font));
    p.setPen(a.color);
    // The plot height gives the same ticks, and so the same width, as in layOut().
    const double labelWidth = axisWidth(a, plot.height());
    const Qt::Alignment side = place.left ? Qt::AlignRight : Qt::AlignLeft;
    for (double v : axisTicks(a, plot.height())) {
        const double y = rowOf(a, v);
        p.drawLine(QPointF(place.x, y), QPointF(place.x + out * tickLength, y));
        // Labels start beyond the tick and are aligned towards the axis: on the left the rectangle
        // ends at this column, on the right it begins there.
        const double inner = place.x + out * (tickLength + labelGap);
        const QRectF label(place.left ? inner - labelWidth : inner, y - fm.height() / 2, labelWidth,
                           fm.height());
        p.setRenderHint(QPainter::Antialiasing);
        p.drawText(label, side | Qt::AlignVCenter, valueText(v));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caption(place.x - labelWidth, plot.top() - labelGap - fm.height(), 2 * labelWidth,
                         fm.height());
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignBottom, a.unitName);
}

void TrendRender::paintLimitLines(QPainter &p, const ValueAxisPlace &place) const
{
    const MFloatAxis &a = *place.axis;
    const LimitLine lines[] = {{"TTL", a.ttl}, {"TL", a.tl}, {"BL", a.bl}, {"BBL", a.bbl}};
    const QFontMetricsF fm(pixelFont(a.font));
    p.setFont(pixelFont(a.font));
    for (const LimitLine &l : lines) {
        const double y = rowOf(a, l.line.value);
        // The comparison is negated so that a NaN row, from an unusable scale, is skipped too.
        // Nothing clips these lines, so one outside the plot has to be left out here.
        if (!l.line.enabled || !(y >= plot.top() && y <= plot.bottom()))
            continue;
        const double row = std::round(y);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(l.line.color, 2, Qt::DashLine));
        p.drawLine(QPointF(plot.left() + 1, row), QPointF(plot.right() - 1, row));
        const QString text = QLatin1String(l.name) + QLatin1Char(' ') + valueText(l.line.value);
        // The label sits just above its line, at the end nearer to the line's own axis.
        const QRectF label(plot.left() + labelGap, row - 1 - fm.height(),
                           plot.width() - 2 * labelGap, fm.height());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(l.line.color);
        p.drawText(label, (place.left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom, text);
    }
}

void TrendRender::paintCurve(QPainter &p, const TrendCurve &curve) const
{
    const Scale scale = curveScale(curve);
    p.save();
    // Points outside the time range or the scale still get coordinates, so a line leading to them
    // is cut at the plot's edge. The save and restore around the method keep this clip from the
    // later drawing.
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(curve.lineColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(curve.lineColor);
    // `run` holds the current unbroken stretch and is emptied at a gap; `points` keeps the drawn
    // positions of the whole curve, so that the markers can go on top of the finished lines.
    QPolygonF run;
    QPolygonF points;
    // A valid point between two invalid ones still shows, as a dot.
    const auto flush = [&] {
        if (run.size() == 1)
            p.drawEllipse(run.first(), isolatedDot, isolatedDot);
        if (run.size() > 1)
            p.drawPolyline(run);
        run.clear();
    };
    for (const MBaseCurvePoint *pt : curve.valueList) {
        // A null entry is passed over without breaking the line, unlike an invalid point.
        if (!pt)
            continue;
        const QPointF at(columnOf(pt->x), rowOnScale(scale, pt->y));
        // Without a time range the column is NaN for every point, so the curve draws nothing.
        if (!pt->valid || !std::isfinite(at.x()) || !std::isfinite(at.y())) {
            flush();
            continue;
        }
        run.append(at);
        points.append(at);
    }
    // The last stretch has no gap after it and would be lost without this call.
    flush();
    for (const QPointF &at : qAsConst(points))
        paintMarker(p, at, curve);
    p.restore();
}

void TrendRender::paintMarker(QPainter &p, const QPointF &at, const TrendCurve &curve) const
{
    // Half the marker's size, so 5 gives 2.5 to each side. A negative size counts as 0 and a huge
    // one is held to the picture's height; qMax() keeps the upper bound from falling below the
    // lower one.
    const double w = qBound(0, curve.pointSize, qMax(1, size.height())) / 2.0;
    const QRectF box(at.x() - w, at.y() - w, 2 * w, 2 * w);
    p.save();
    p.setPen(QPen(curve.lineColor, 1.5));
    p.setBrush(curve.lineColor);
    switch (curve.pointStyle) {
    case Circle:
        p.drawEllipse(box);
        break;
    case Square:
        p.drawRect(box);
        break;
    case Triangle:
        p.drawPolygon(QPolygonF({QPointF(at.x(), box.top()), box.bottomRight(), box.bottomLeft()}));
        break;
    case Cross:
        // A cross has no area to fill, so it gets a thicker pen than the outlined shapes.
        p.setPen(QPen(curve.lineColor, 2));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    // Any other style draws no marker, and the curve shows as a line alone.
    default:
        break;
    }
    p.restore();
}
