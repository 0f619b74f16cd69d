/*
 * Shows a trend group as a live picture and lets the mouse zoom and pan it. Appended points go
 * into one time-ordered buffer per curve index, cut to a capacity, while the visible range is kept
 * as a start and a span in milliseconds since the epoch. Changes to points, range or cursor end in
 * scheduleFrame(), which merges them into one paint. paintEvent() then moves the range to the
 * newest point in real-time mode, writes it into the group's time axis and lets MTrendRender draw
 * straight from the buffers, with the cursor laid on top.
 */
#include "widgets/mtrendwidget.h"

#include "widgets/mtrendrender.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double longestRange = 1e12; // about 31 years, in milliseconds
constexpr double zoomPerStep = 0.8;   // range factor per wheel step, zooming in
constexpr double wheelStep = 120.0;   // angle delta of one wheel step
const QColor cursorColor(0x30, 0x30, 0x30);
const QColor cursorBackground(255, 255, 255, 225);
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// NaN, which valuesAt() gives where a curve has no value, becomes a dash; other values are cut to
// six significant digits, so 1234567 reads 1.23457e+06.
QString cursorValueText(double v)
{
    return std::isnan(v) ? QStringLiteral("–") : QString::number(v, 'g', 6);
}

} // namespace

MTrendWidget::MTrendWidget(QWidget *parent) : QWidget(parent)
{
    m_start = double(QDateTime::currentMSecsSinceEpoch()) - m_span;
    setMouseTracking(true);
    // Qt no longer erases the background before a paint, so paintEvent() has to cover the whole
    // widget each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    // m_frameAsked stays set from here until paintEvent() runs, which keeps scheduleFrame() from
    // starting the timer again for a frame that is already on its way.
    connect(&m_frameTimer, &QTimer::timeout, this, [this]() {
        m_frameAsked = true;
        update();
    });
    MTimeAxis &t = m_group.timeAxis;
    t.unitName = QStringLiteral("hh:mm:ss");
    t.color = Qt::black;
    t.relativeTimeMode = false;
    t.realTimeMode = true;
    syncAxis();
}

MTrendWidget::~MTrendWidget() = default;

MTrendGroup &MTrendWidget::group()
{
    return m_group;
}

const MTrendGroup &MTrendWidget::group() const
{
    return m_group;
}

void MTrendWidget::updateFromGroup()
{
    const MTimeAxis &t = m_group.timeAxis;
    const bool realTime = t.realTimeMode;
    const bool modeChanged = realTime != m_realTime;
    // Has to be taken over before showRange(), whose syncAxis() writes m_realTime back into the
    // group and would otherwise overwrite the mode just set there.
    m_realTime = realTime;
    m_buffers.resize(m_group.CurveNum());
    // A missing, empty or reversed range is not taken over: the widget keeps its own, and
    // syncAxis() below writes that into the group. In real-time mode with points, only the length
    // of the group's range counts, as followNewest() replaces the start.
    if (t.minTime.isValid() && t.maxTime.isValid() && t.minTime < t.maxTime) {
        const double start = double(t.minTime.toMSecsSinceEpoch());
        showRange(start, double(t.maxTime.toMSecsSinceEpoch()) - start);
    }
    if (modeChanged)
        emit realTimeChanged(m_realTime);
    followNewest();
    syncAxis();
    scheduleFrame();
}

// Null for an index of no curve. Makes room first for curves added to the group since the last
// resize; a later resize can move the buffers, so the pointer is for immediate use only.
MTrendWidget::Buffer *MTrendWidget::bufferOf(int curve)
{
    if (curve < 0 || curve >= m_group.CurveNum())
        return nullptr;
    if (m_buffers.size() < m_group.CurveNum())
        m_buffers.resize(m_group.CurveNum());
    return &m_buffers[curve];
}

const MTrendWidget::Buffer *MTrendWidget::bufferOf(int curve) const
{
    return curve >= 0 && curve < m_buffers.size() && curve < m_group.CurveNum() ? &m_buffers[curve]
                                                                                : nullptr;
}

int MTrendWidget::appendPoints(int curve, const QVector<QPointF> &points)
{
    Buffer *b = bufferOf(curve);
    if (!b || points.isEmpty())
        return 0;
    const int taken = append(*b, points.constData(), points.constData() + points.size());
    if (taken > 0) {
        followNewest();
        scheduleFrame();
    }
    return taken;
}

bool MTrendWidget::appendPoint(int curve, double timeMs, double value)
{
    Buffer *b = bufferOf(curve);
    const QPointF point(timeMs, value);
    if (!b || append(*b, &point, &point + 1) == 0)
        return false;
    followNewest();
    scheduleFrame();
    return true;
}

int MTrendWidget::setPoints(int curve, const QVector<QPointF> &points)
{
    Buffer *b = bufferOf(curve);
    if (!b)
        return 0;
    b->points.clear();
    b->head = 0;
    const int taken = append(*b, points.constData(), points.constData() + points.size());
    followNewest();
    scheduleFrame();
    return taken;
}

// Takes the points that are in time order after the buffer's newest, then drops the oldest
// beyond the capacity.
int MTrendWidget::append(Buffer &buffer, const QPointF *first, const QPointF *last)
{
    // The newest point may only be read from a buffer that holds one; with minus infinity, an
    // empty buffer accepts any first time.
    double newest =
        buffer.size() > 0 ? buffer.points.back().x() : -std::numeric_limits<double>::infinity();
    int taken = 0;
    for (const QPointF *p = first; p != last; ++p) {
        // Equal times are accepted, earlier ones skipped, so the buffer stays sorted as valuesAt()
        // and the renderer need it. Only the time is tested: a NaN value is stored and breaks the
        // line there.
        if (std::isnan(p->x()) || p->x() < newest)
            continue;
        newest = p->x();
        buffer.points.push_back(*p);
        ++taken;
        // Dropping the oldest point only moves head; the memory is released later in trim().
        if (buffer.size() > std::size_t(m_capacity))
            ++buffer.head;
    }
    trim(buffer);
    return taken;
}

// Removes the dropped points once they are as many as the capacity.
void MTrendWidget::trim(Buffer &buffer) const
{
    // Applies when setCapacity() has lowered the limit: with 10 points, head 0 and a capacity of
    // 4, head becomes 6 and the newest 4 remain.
    if (buffer.size() > std::size_t(m_capacity))
        buffer.head = buffer.points.size() - std::size_t(m_capacity);
    // Waiting until a full capacity of points is dropped keeps appending cheap: with a capacity of
    // 1000, the front is erased once per 1000 dropped points instead of at each one.
    if (buffer.head >= std::size_t(m_capacity) || buffer.head == buffer.points.size()) {
        buffer.points.erase(buffer.points.begin(),
                            buffer.points.begin() + std::ptrdiff_t(buffer.head));
        buffer.head = 0;
    }
}

void MTrendWidget::clearPoints()
{
    for (Buffer &b : m_buffers) {
        b.points.clear();
        b.head = 0;
    }
    scheduleFrame();
}

int MTrendWidget::pointCount(int curve) const
{
    const Buffer *b = bufferOf(curve);
    return b ? int(b->size()) : 0;
}

QVector<double> MTrendWidget::valuesAt(double timeMs) const
{
    QVector<double> values;
    for (int i = 0; i < m_group.CurveNum(); ++i) {
        const Buffer *b = bufferOf(i);
        // Finds the first point later than the time; the one before it holds the value, without
        // interpolation. With points at 1000, 2000 and 3000, time 2500 gives the value at 2000,
        // and time 999 gives NaN. Each curve adds one entry, so positions match curve indexes.
        const QPointF *after =
            b ? std::upper_bound(b->begin(), b->end(), timeMs,
                                 [](double t, const QPointF &p) { return t < p.x(); })
              : nullptr;
        values.append(b && after != b->begin() ? (after - 1)->y() : notANumber);
    }
    return values;
}

int MTrendWidget::capacity() const
{
    return m_capacity;
}

void MTrendWidget::setCapacity(int points)
{
    m_capacity = qMax(2, points);
    for (Buffer &b : m_buffers)
        trim(b);
    scheduleFrame();
}

int MTrendWidget::frameRate() const
{
    return m_frameRate;
}

void MTrendWidget::setFrameRate(int framesPerSecond)
{
    // The lower bound of 1 also keeps scheduleFrame() from dividing by zero.
    m_frameRate = qBound(1, framesPerSecond, 100);
}

bool MTrendWidget::isRealTime() const
{
    return m_realTime;
}

void MTrendWidget::setRealTime(bool on)
{
    if (on == m_realTime)
        return;
    m_realTime = on;
    m_group.timeAxis.realTimeMode = on;
    followNewest();
    syncAxis();
    scheduleFrame();
    emit realTimeChanged(on);
}

double MTrendWidget::timeRangeStart() const
{
    return m_start;
}

double MTrendWidget::timeRangeEnd() const
{
    return m_start + m_span;
}

void MTrendWidget::setTimeRange(double startMs, double endMs)
{
    if (std::isnan(startMs) || std::isnan(endMs))
        return;
    // Real-time mode must end first, or followNewest() inside showRange() would pull the range
    // back to the newest point.
    setRealTime(false);
    // A span outside the limits is corrected around the middle of the request: 0 to 2e12 becomes
    // 5e11 to 1.5e12. A reversed range gives a negative span and so ends up as the shortest one.
    const double span = qBound(shortestRange, endMs - startMs, longestRange);
    showRange((startMs + endMs) / 2 - span / 2, span);
    emit timeRangeChanged(timeRangeStart(), timeRangeEnd());
}

double MTrendWidget::cursorTime() const
{
    const QRectF plot = plotRect();
    if (m_cursorX < plot.left() || m_cursorX > plot.right())
        return notANumber;
    return timeAtColumn(plot, m_cursorX);
}

QSize MTrendWidget::sizeHint() const
{
    return {640, 360};
}

double MTrendWidget::newestTime() const
{
    double newest = notANumber;
    for (int i = 0; i < m_buffers.size() && i < m_group.CurveNum(); ++i) {
        const Buffer &b = m_buffers.at(i);
        // The negated comparison is also true while newest is still NaN, so the first buffer with
        // points is taken; a plain greater-than would never leave NaN.
        if (b.size() > 0 && !(b.points.back().x() <= newest))
            newest = b.points.back().x();
    }
    return newest;
}

// Changes m_start alone and emits nothing; the time axis follows with the next syncAxis(), at the
// latest in paintEvent(). Without points the range stays where it is.
void MTrendWidget::followNewest()
{
    const double newest = newestTime();
    if (m_realTime && !std::isnan(newest))
        m_start = newest - m_span;
}

void MTrendWidget::showRange(double startMs, double spanMs)
{
    m_span = qBound(shortestRange, spanMs, longestRange);
    m_start = startMs;
    followNewest();
    syncAxis();
    scheduleFrame();
}

// The group's time axis shows the range: the renderer reads it from there.
void MTrendWidget::syncAxis()
{
    MTimeAxis &t = m_group.timeAxis;
    t.minTime = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(m_start)));
    t.maxTime = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(m_start + m_span)));
    t.realTimeMode = m_realTime;
}

// Asks for a frame no sooner than a frame interval after the last one, so that any number of
// appends in between cost one frame.
void MTrendWidget::scheduleFrame()
{
    // A hidden widget needs no frame, since Qt paints it when it is shown.
    if (m_frameTimer.isActive() || m_frameAsked || !isVisible())
        return;
    const qint64 interval = 1000 / m_frameRate;
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : interval;
    // At 25 frames per second the interval is 40 ms: 15 ms after the last frame the timer waits 25
    // ms, and after 40 ms or more it fires at once.
    m_frameTimer.start(int(qMax<qint64>(0, interval - since)));
}

QRectF MTrendWidget::plotRect() const
{
    return MTrendRender(m_group, size()).plotRect();
}

double MTrendWidget::timeAtColumn(const QRectF &plot, double x) const
{
    return m_start + (x - plot.left()) / plot.width() * m_span;
}

void MTrendWidget::paintEvent(QPaintEvent *)
{
    m_sinceFrame.start();
    m_frameAsked = false;
    // The range must be settled and in the group before the renderer is built, because the
    // constructor lays out the picture from the group.
    followNewest();
    syncAxis();
    MTrendRender render(m_group, size());
    for (int i = 0; i < m_buffers.size() && i < m_group.CurveNum(); ++i) {
        const Buffer &b = m_buffers.at(i);
        // The renderer keeps pointers into the buffer, so no buffer may change before paint()
        // returns. An empty buffer is passed too: a count of 0 draws nothing instead of the
        // curve's own points.
        render.setCurvePoints(i, b.begin(), qsizetype(b.size()));
    }
    QPainter p(this);
    render.paint(p);
    paintCursor(p, render);
}

// The cursor line across the plot, and a box at its top with the time and each curve's value
// there in the curve's color.
void MTrendWidget::paintCursor(QPainter &p, const MTrendRender &render) const
{
    const QRectF plot = render.plotRect();
    if (!plot.isValid() || m_cursorX < plot.left() || m_cursorX > plot.right())
        return;
    const double x = std::floor(m_cursorX);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(cursorColor, 1));
    p.drawLine(QLineF(x, plot.top() + 1, x, plot.bottom() - 1));

    const double time = timeAtColumn(plot, m_cursorX);
    QStringList lines{QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(qint64(time)),
                                            QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))};
    const QVector<double> values = valuesAt(time);
    for (int i = 0; i < values.size(); ++i) {
        const MTrendCurve *c = m_group.TrendCurveAt(i);
        // Both texts go into one arg() call, so a "%2" inside a curve name is left as it is and
        // not replaced by the value.
        lines << QStringLiteral("%1: %2").arg(c ? c->name : QString(),
                                              cursorValueText(values.at(i)));
    }
    const QFontMetricsF fm(font());
    double width = 0;
    for (const QString &line : lines)
        width = qMax(width, fm.horizontalAdvance(line));
    const double pad = 4;
    QRectF box(x + pad, plot.top() + pad, width + 2 * pad,
               fm.height() * double(lines.size()) + 2 * pad);
    // Near the right edge the box flips to the other side of the line: at x 500 it starts at 504,
    // or ends at 496 when flipped.
    if (box.right() > plot.right())
        box.moveRight(x - pad);
    p.fillRect(box, cursorBackground);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < lines.size(); ++i) {
        const MTrendCurve *c = i > 0 ? m_group.TrendCurveAt(i - 1) : nullptr;
        p.setPen(c ? c->lineColor : cursorColor);
        p.drawText(QPointF(box.left() + pad, box.top() + pad + fm.ascent() + i * fm.height()),
                   lines.at(i));
    }
}

void MTrendWidget::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / wheelStep;
    // A purely horizontal scroll has no vertical delta and is left to the parent widget.
    if (steps == 0) {
        event->ignore();
        return;
    }
    const QRectF plot = plotRect();
    const double x = event->position().x();
    // In real-time mode the range keeps ending at the newest point; else the pointed time
    // stays under the mouse.
    const double anchor = !m_realTime && x >= plot.left() && x <= plot.right()
                              ? (x - plot.left()) / plot.width()
                              : 1.0;
    const double anchorTime = m_start + anchor * m_span;
    // One step in makes a span of 1000 into 800, one step out 1250. With the mouse at mid-plot and
    // a start of 0, the anchor time 500 stays put: the new start is 500 - 0.5 * 800 = 100.
    // Limiting the span before the start is computed keeps the range from drifting at the zoom
    // limits.
    const double span = qBound(shortestRange, m_span * std::pow(zoomPerStep, steps), longestRange);
    showRange(anchorTime - anchor * span, span);
    emit timeRangeChanged(timeRangeStart(), timeRangeEnd());
    event->accept();
}

void MTrendWidget::mousePressEvent(QMouseEvent *event)
{
    const QRectF plot = plotRect();
    if (event->button() != Qt::LeftButton || !plot.contains(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A value of 0 or more also marks a pan in progress; release and double click set it back to
    // -1.
    m_panFromX = event->pos().x();
    m_panFromStart = m_start;
    event->accept();
}

void MTrendWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_cursorX = event->pos().x();
    if (m_panFromX >= 0 && (event->buttons() & Qt::LeftButton)) {
        const QRectF plot = plotRect();
        // Measured from the press, not from the last move, so rounding does not add up. Dragging
        // right shows earlier times: 50 pixels on a 500 pixel plot with a span of 1000 shift the
        // start by -100.
        const double shift = (m_panFromX - m_cursorX) / plot.width() * m_span;
        // A press without movement leaves real-time mode on.
        if (shift != 0.0) {
            setRealTime(false);
            showRange(m_panFromStart + shift, m_span);
            emit timeRangeChanged(timeRangeStart(), timeRangeEnd());
        }
    }
    scheduleFrame();
}

void MTrendWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_panFromX = -1.0;
    QWidget::mouseReleaseEvent(event);
}

void MTrendWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setRealTime(true);
    m_panFromX = -1.0;
    event->accept();
}

void MTrendWidget::leaveEvent(QEvent *event)
{
    // A column left of the plot hides the cursor line and makes cursorTime() return NaN.
    m_cursorX = -1.0;
    scheduleFrame();
    QWidget::leaveEvent(event);
}
