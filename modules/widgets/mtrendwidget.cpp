#include "widgets/mtrendwidget.h"

#include "widgets/mtrendrender.h"
#include "widgets/mtrendsource.h"
#include "widgets/trendreader_p.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QIODevice>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr double longestRange = 1e12; // about 31 years, in milliseconds
// The farthest time from the epoch that a point or the shown range may have, in milliseconds
// (2^53, about 285,000 years): every time up to it is a whole number of milliseconds that the
// time axis takes exactly.
constexpr double farthestTime = 9007199254740992.0;
constexpr double zoomPerStep = 0.8; // range factor per wheel step, zooming in
constexpr double wheelStep = 120.0; // angle delta of one wheel step
const QColor cursorColor(0x30, 0x30, 0x30);
const QColor cursorBackground(255, 255, 255, 225);
const double notANumber = std::numeric_limits<double>::quiet_NaN();
// How long the widget, when destroyed, waits for its reader thread to end the read it runs;
// a source slower than that ends on its own, and its thread with it.
constexpr int readerStopWait = 500;

QString cursorValueText(double v, MTrendWidget::ValueKind kind)
{
    switch (kind) {
    case MTrendWidget::StoredValue:
        return QString::number(v, 'g', 6) + QStringLiteral(" (stored)");
    case MTrendWidget::InterpolatedValue:
        return QString::number(v, 'g', 6) + QStringLiteral(" (interpolated)");
    case MTrendWidget::NoValue:
        break;
    }
    return QStringLiteral("–");
}

// The first point from `points` to `end` whose time is not before `timeMs`.
const QPointF *firstFrom(const QPointF *points, const QPointF *end, double timeMs)
{
    return std::lower_bound(points, end, timeMs,
                            [](const QPointF &p, double t) { return p.x() < t; });
}

} // namespace

namespace kelvora::widgets {

// A curve's points: the live ones from `head` on; the dropped ones before it are removed once
// they are as many as the capacity, so appends cost constant time.
struct TrendBuffer
{
    std::vector<QPointF> points;
    std::size_t head = 0;
    const QPointF *begin() const { return points.data() + head; }
    const QPointF *end() const { return points.data() + points.size(); }
    std::size_t size() const { return points.size() - head; }
    // The time of the newest point; NaN when there is none.
    double newest() const { return size() > 0 ? points.back().x() : notANumber; }
};

// The points a curve shows: its history, then its live points after the history's end, in
// time order, as one sequence.
struct ShownPoints
{
    const QPointF *history = nullptr;
    std::size_t historySize = 0;
    const QPointF *live = nullptr;
    std::size_t liveSize = 0;
    std::size_t size() const { return historySize + liveSize; }
    const QPointF &at(std::size_t i) const
    {
        return i < historySize ? history[i] : live[i - historySize];
    }
    // The index of the first point whose time is not before `timeMs`.
    std::size_t firstFrom(double timeMs) const
    {
        const QPointF *h = ::firstFrom(history, history + historySize, timeMs);
        if (h != history + historySize)
            return std::size_t(h - history);
        return historySize + std::size_t(::firstFrom(live, live + liveSize, timeMs) - live);
    }
};

// The widget's state: the group, the buffers and the shown range.
class TrendWidgetPrivate
{
public:
    TrendBuffer *bufferOf(int curve);
    const TrendBuffer *bufferOf(int curve) const;
    int append(TrendBuffer &buffer, const QPointF *first, const QPointF *last);
    int replace(TrendBuffer &buffer, const QVector<QPointF> &points);
    void trim(TrendBuffer &buffer) const;
    void takeNewest(double timeMs);
    void findNewest();
    ShownPoints shownPoints(int curve) const;
    double valueAt(const QRectF &plot, int curve, double timeMs,
                   MTrendWidget::ValueKind *kind) const;
    void takeHistory(int curve, const QVector<QPointF> &points);

    MTrendGroup group;
    QVector<TrendBuffer> buffers; // by curve index
    // History: the tag each curve reads (by curve index, empty for none) and the points the
    // last read gave for it.
    QStringList tags;
    QVector<QVector<QPointF>> history;
    TrendReader *reader = nullptr; // owned; lets itself go when it outlives the widget
    bool hasSource = false;
    QObject receiver;      // where the reader thread's outcomes arrive
    quint64 askedRead = 0; // the generation of the newest read asked for
    bool reading = false;  // a read is asked for and its outcome not in yet
    int exporting = 0;     // exports asked for and not ended
    QString errorString;
    // The points each curve is drawn through, history and live together, during a paint.
    QVector<QVector<QPointF>> drawn;
    QVector<int> axisCurves; // by curve index, -1 for none
    struct Limit
    {
        int curve;
        double value;
        QString label;
        QColor color;
    };
    QVector<Limit> limits;
    bool legendWrapped = false;
    bool calendarTicks = true;
    QColor background = Qt::white;
    // The newest time of all buffers of the group's curves, kept as points arrive, so that
    // following it costs the same for any number of curves; NaN without points.
    double newest = notANumber;
    int capacity = MTrendWidget::defaultCapacity;
    int frameRate = MTrendWidget::defaultFrameRate;
    bool realTime = true;
    double start = 0.0;
    double span = 60000.0;
    double cursorX = -1.0;
    double panFromX = -1.0;
    double panFromStart = 0.0;
    QTimer frameTimer;
    bool frameAsked = false; // an update is asked for and not painted yet
    QElapsedTimer sinceFrame;
};

TrendBuffer *TrendWidgetPrivate::bufferOf(int curve)
{
    if (curve < 0 || curve >= group.CurveNum())
        return nullptr;
    if (buffers.size() < group.CurveNum())
        buffers.resize(group.CurveNum());
    return &buffers[curve];
}

const TrendBuffer *TrendWidgetPrivate::bufferOf(int curve) const
{
    return curve >= 0 && curve < buffers.size() && curve < group.CurveNum() ? &buffers[curve]
                                                                            : nullptr;
}

// Takes the points that are in time order after the buffer's newest, then drops the oldest
// beyond the capacity.
int TrendWidgetPrivate::append(TrendBuffer &buffer, const QPointF *first, const QPointF *last)
{
    double newestHere =
        buffer.size() > 0 ? buffer.points.back().x() : -std::numeric_limits<double>::infinity();
    int taken = 0;
    for (const QPointF *p = first; p != last; ++p) {
        if (!(std::abs(p->x()) <= farthestTime) || p->x() < newestHere)
            continue;
        newestHere = p->x();
        buffer.points.push_back(*p);
        ++taken;
        if (buffer.size() > std::size_t(capacity))
            ++buffer.head;
    }
    trim(buffer);
    if (taken > 0)
        takeNewest(newestHere);
    return taken;
}

// Replaces the buffer's points; when the buffer held the newest time and now ends earlier,
// the newest time is looked for again.
int TrendWidgetPrivate::replace(TrendBuffer &buffer, const QVector<QPointF> &points)
{
    const double before = buffer.newest();
    buffer.points.clear();
    buffer.head = 0;
    const int taken = append(buffer, points.constData(), points.constData() + points.size());
    if (before == newest && !(buffer.newest() >= before))
        findNewest();
    return taken;
}

// Removes the dropped points once they are as many as the capacity.
void TrendWidgetPrivate::trim(TrendBuffer &buffer) const
{
    if (buffer.size() > std::size_t(capacity))
        buffer.head = buffer.points.size() - std::size_t(capacity);
    if (buffer.head >= std::size_t(capacity) || buffer.head == buffer.points.size()) {
        buffer.points.erase(buffer.points.begin(),
                            buffer.points.begin() + std::ptrdiff_t(buffer.head));
        buffer.head = 0;
    }
}

void TrendWidgetPrivate::takeNewest(double timeMs)
{
    if (!(timeMs <= newest))
        newest = timeMs;
}

// The newest time of all buffers of the group's curves, looked for in each.
void TrendWidgetPrivate::findNewest()
{
    newest = notANumber;
    for (int i = 0; i < buffers.size() && i < group.CurveNum(); ++i) {
        if (buffers.at(i).size() > 0)
            takeNewest(buffers.at(i).points.back().x());
    }
}

ShownPoints TrendWidgetPrivate::shownPoints(int curve) const
{
    ShownPoints shown;
    const TrendBuffer *b = bufferOf(curve);
    if (!b)
        return shown;
    const QVector<QPointF> *h = curve < history.size() ? &history.at(curve) : nullptr;
    if (h && !h->isEmpty()) {
        shown.history = h->constData();
        shown.historySize = std::size_t(h->size());
    }
    const QPointF *live = b->begin();
    if (shown.historySize > 0) {
        const double end = h->constLast().x();
        live = std::upper_bound(live, b->end(), end,
                                [](double t, const QPointF &p) { return t < p.x(); });
    }
    shown.live = live;
    shown.liveSize = std::size_t(b->end() - live);
    return shown;
}

// The points of a read in time order; those a buffer would refuse are left out, and of more
// than the capacity the newest are kept, as a buffer keeps them.
void TrendWidgetPrivate::takeHistory(int curve, const QVector<QPointF> &points)
{
    if (curve < 0 || curve >= group.CurveNum())
        return;
    if (history.size() <= curve)
        history.resize(curve + 1);
    QVector<QPointF> &h = history[curve];
    h.clear();
    const auto first = points.size() > capacity ? points.cend() - capacity : points.cbegin();
    h.reserve(int(points.cend() - first));
    for (auto at = first; at != points.cend(); ++at) {
        const QPointF &p = *at;
        if (std::abs(p.x()) <= farthestTime && (h.isEmpty() || p.x() >= h.constLast().x()))
            h.append(p);
    }
}

// The value the cursor shows of `curve` at `timeMs` on `plot`: that of the point nearest the
// time in its pixel column, else interpolated between the points around it.
double TrendWidgetPrivate::valueAt(const QRectF &plot, int curve, double timeMs,
                                   MTrendWidget::ValueKind *kind) const
{
    MTrendWidget::ValueKind found = MTrendWidget::NoValue;
    double value = notANumber;
    const ShownPoints shown = shownPoints(curve);
    if (shown.size() > 0 && plot.width() > 0 && std::isfinite(timeMs)) {
        // The times of the pixel column the time is drawn in: [columnStart, columnEnd).
        const double column = std::floor(plot.left() + (timeMs - start) / span * plot.width());
        const double columnStart = start + (column - plot.left()) / plot.width() * span;
        const double columnEnd = start + (column + 1 - plot.left()) / plot.width() * span;
        std::size_t nearest = shown.size();
        for (std::size_t i = shown.firstFrom(columnStart);
             i < shown.size() && shown.at(i).x() < columnEnd; ++i) {
            if (std::isfinite(shown.at(i).y()) &&
                (nearest == shown.size() ||
                 std::abs(shown.at(i).x() - timeMs) < std::abs(shown.at(nearest).x() - timeMs)))
                nearest = i;
        }
        const std::size_t after = shown.firstFrom(timeMs);
        if (nearest < shown.size()) {
            found = MTrendWidget::StoredValue;
            value = shown.at(nearest).y();
        } else if (after > 0 && after < shown.size()) {
            const QPointF &a = shown.at(after - 1);
            const QPointF &b = shown.at(after);
            value = a.x() == b.x() ? a.y()
                                   : a.y() + (b.y() - a.y()) * (timeMs - a.x()) / (b.x() - a.x());
            found = std::isfinite(value) ? MTrendWidget::InterpolatedValue : MTrendWidget::NoValue;
        }
    }
    if (found == MTrendWidget::NoValue)
        value = notANumber;
    if (kind)
        *kind = found;
    return value;
}

} // namespace kelvora::widgets

using kelvora::widgets::ShownPoints;
using kelvora::widgets::TrendBuffer;

MTrendWidget::MTrendWidget(QWidget *parent)
    : QWidget(parent), d(std::make_unique<kelvora::widgets::TrendWidgetPrivate>())
{
    d->start = double(QDateTime::currentMSecsSinceEpoch()) - d->span;
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    d->frameTimer.setSingleShot(true);
    d->frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->frameTimer, &QTimer::timeout, this, [this]() {
        d->frameAsked = true;
        update();
    });
    MTimeAxis &t = d->group.timeAxis();
    t.unitName = QStringLiteral("hh:mm:ss");
    t.color = Qt::black;
    t.relativeTimeMode = false;
    t.realTimeMode = true;
    syncAxis();
}

MTrendWidget::~MTrendWidget()
{
    if (d->reader && d->reader->finish(readerStopWait))
        delete d->reader;
}

MTrendGroup &MTrendWidget::group()
{
    return d->group;
}

const MTrendGroup &MTrendWidget::group() const
{
    return d->group;
}

void MTrendWidget::updateFromGroup()
{
    const MTimeAxis &t = d->group.timeAxis();
    const bool realTime = t.realTimeMode;
    const bool modeChanged = realTime != d->realTime;
    d->realTime = realTime;
    const int curves = d->group.CurveNum();
    d->buffers.resize(curves);
    if (d->tags.size() > curves)
        d->tags.erase(d->tags.begin() + curves, d->tags.end());
    if (d->history.size() > curves)
        d->history.resize(curves);
    if (d->axisCurves.size() > curves)
        d->axisCurves.resize(curves);
    for (int &other : d->axisCurves) {
        if (other >= curves)
            other = -1;
    }
    d->limits.erase(std::remove_if(d->limits.begin(), d->limits.end(),
                                   [curves](const kelvora::widgets::TrendWidgetPrivate::Limit &l) {
                                       return l.curve >= curves;
                                   }),
                    d->limits.end());
    d->findNewest();
    if (t.minTime.isValid() && t.maxTime.isValid() && t.minTime < t.maxTime) {
        const double start = double(t.minTime.toMSecsSinceEpoch());
        showRange(start, double(t.maxTime.toMSecsSinceEpoch()) - start);
    }
    if (modeChanged)
        emit realTimeChanged(d->realTime);
    followNewest();
    syncAxis();
    scheduleFrame();
}

int MTrendWidget::appendPoints(int curve, const QVector<QPointF> &points)
{
    TrendBuffer *b = d->bufferOf(curve);
    if (!b || points.isEmpty())
        return 0;
    const int taken = d->append(*b, points.constData(), points.constData() + points.size());
    if (taken > 0) {
        followNewest();
        scheduleFrame();
    }
    return taken;
}

bool MTrendWidget::appendPoint(int curve, double timeMs, double value)
{
    TrendBuffer *b = d->bufferOf(curve);
    const QPointF point(timeMs, value);
    if (!b || d->append(*b, &point, &point + 1) == 0)
        return false;
    followNewest();
    scheduleFrame();
    return true;
}

int MTrendWidget::setPoints(int curve, const QVector<QPointF> &points)
{
    TrendBuffer *b = d->bufferOf(curve);
    if (!b)
        return 0;
    const int taken = d->replace(*b, points);
    followNewest();
    scheduleFrame();
    return taken;
}

void MTrendWidget::clearPoints()
{
    for (TrendBuffer &b : d->buffers) {
        b.points.clear();
        b.head = 0;
    }
    d->newest = notANumber;
    scheduleFrame();
}

int MTrendWidget::pointCount(int curve) const
{
    const TrendBuffer *b = d->bufferOf(curve);
    return b ? int(b->size()) : 0;
}

QVector<double> MTrendWidget::valuesAt(double timeMs) const
{
    QVector<double> values;
    for (int i = 0; i < d->group.CurveNum(); ++i) {
        const ShownPoints shown = d->shownPoints(i);
        std::size_t after = shown.firstFrom(timeMs);
        while (after < shown.size() && shown.at(after).x() == timeMs)
            ++after;
        values.append(after > 0 ? shown.at(after - 1).y() : notANumber);
    }
    return values;
}

double MTrendWidget::cursorValue(int curve, double timeMs, ValueKind *kind) const
{
    return d->valueAt(plotRect(), curve, timeMs, kind);
}

void MTrendWidget::setSource(std::unique_ptr<MTrendSource> source)
{
    d->hasSource = source != nullptr;
    if (!d->reader && !source)
        return;
    if (!d->reader) {
        d->reader = new kelvora::widgets::TrendReader(
            &d->receiver,
            [this](const kelvora::widgets::TrendReadResult &result) { takeRead(result); },
            [this](bool ok, const QString &error) { takeExport(ok, error); });
        d->reader->start();
    }
    d->reader->setSource(std::move(source));
    for (QVector<QPointF> &h : d->history)
        h.clear();
    readShownRange();
    scheduleFrame();
}

bool MTrendWidget::hasSource() const
{
    return d->hasSource;
}

void MTrendWidget::setCurveTag(int curve, const QString &tag)
{
    if (curve < 0 || curve >= d->group.CurveNum() || curveTag(curve) == tag)
        return;
    while (d->tags.size() <= curve)
        d->tags.append(QString());
    d->tags[curve] = tag;
    if (curve < d->history.size())
        d->history[curve].clear();
    readShownRange();
    scheduleFrame();
}

QString MTrendWidget::curveTag(int curve) const
{
    return curve >= 0 && curve < d->tags.size() && curve < d->group.CurveNum() ? d->tags.at(curve)
                                                                               : QString();
}

int MTrendWidget::historyPointCount(int curve) const
{
    return curve >= 0 && curve < d->history.size() && curve < d->group.CurveNum()
               ? int(d->history.at(curve).size())
               : 0;
}

bool MTrendWidget::isReading() const
{
    return d->reading || d->exporting > 0;
}

bool MTrendWidget::exportCsv(QIODevice *device, int curve, int columns)
{
    const QString tag = curveTag(curve);
    if (curve < 0 || curve >= d->group.CurveNum())
        d->errorString = QStringLiteral("no curve %1 to export").arg(curve);
    else if (tag.isEmpty())
        d->errorString = QStringLiteral("curve %1 reads no tag").arg(curve);
    else if (!d->hasSource)
        d->errorString = QStringLiteral("no source to export %1 from").arg(tag);
    else if (!device || !device->isWritable())
        d->errorString =
            QStringLiteral("export of %1: the device is not open for writing").arg(tag);
    else if (columns < 0)
        d->errorString = QStringLiteral("export of %1: %2 columns").arg(tag).arg(columns);
    else {
        kelvora::widgets::TrendExport job;
        job.tag = tag;
        job.from = qint64(std::floor(d->start));
        job.to = qint64(std::floor(d->start + d->span));
        job.columns = columns;
        job.device = device;
        ++d->exporting;
        d->reader->askExport(job);
        return true;
    }
    return false;
}

QString MTrendWidget::errorString() const
{
    return d->errorString;
}

// Asks the reader thread for the history of the shown range, of every curve with a tag, at
// a column per pixel of the plot; the newest request wins.
void MTrendWidget::readShownRange()
{
    if (!d->reader)
        return;
    kelvora::widgets::TrendRead read;
    read.generation = ++d->askedRead;
    read.from = qint64(std::floor(d->start));
    read.to = qint64(std::floor(d->start + d->span));
    read.columns = qMax(1, int(plotRect().width()));
    for (int i = 0; i < d->tags.size() && i < d->group.CurveNum() && d->hasSource; ++i) {
        if (!d->tags.at(i).isEmpty()) {
            read.curves.append(i);
            read.tags.append(d->tags.at(i));
        }
    }
    if (read.curves.isEmpty()) {
        if (std::exchange(d->reading, false))
            emit readFinished(true, QString());
        return;
    }
    if (!d->reading) {
        d->reading = true;
        emit readStarted();
    }
    d->reader->ask(read);
}

// The outcome of a read: taken when it is that of the newest request, dropped when the shown
// range or the tags have changed since.
void MTrendWidget::takeRead(const kelvora::widgets::TrendReadResult &result)
{
    if (result.generation != d->askedRead || !d->reading)
        return;
    d->reading = false;
    if (result.ok) {
        for (int i = 0; i < result.curves.size() && i < result.points.size(); ++i)
            d->takeHistory(result.curves.at(i), result.points.at(i));
        d->errorString.clear();
    } else {
        d->errorString = result.error;
    }
    scheduleFrame();
    emit readFinished(result.ok, result.error);
}

void MTrendWidget::takeExport(bool ok, const QString &error)
{
    --d->exporting;
    if (!ok)
        d->errorString = error;
    emit exportFinished(ok, error);
}

int MTrendWidget::capacity() const
{
    return d->capacity;
}

void MTrendWidget::setCapacity(int points)
{
    d->capacity = qMax(2, points);
    for (TrendBuffer &b : d->buffers)
        d->trim(b);
    scheduleFrame();
}

int MTrendWidget::frameRate() const
{
    return d->frameRate;
}

void MTrendWidget::setFrameRate(int framesPerSecond)
{
    d->frameRate = qBound(1, framesPerSecond, 100);
}

bool MTrendWidget::isRealTime() const
{
    return d->realTime;
}

void MTrendWidget::setRealTime(bool on)
{
    if (on == d->realTime)
        return;
    d->realTime = on;
    d->group.timeAxis().realTimeMode = on;
    followNewest();
    syncAxis();
    if (on)
        readShownRange();
    scheduleFrame();
    emit realTimeChanged(on);
}

double MTrendWidget::timeRangeStart() const
{
    return d->start;
}

double MTrendWidget::timeRangeEnd() const
{
    return d->start + d->span;
}

void MTrendWidget::setTimeRange(double startMs, double endMs)
{
    if (!std::isfinite(startMs) || !std::isfinite(endMs))
        return;
    setRealTime(false);
    const double span = qBound(shortestRange, endMs - startMs, longestRange);
    showRange((startMs + endMs) / 2 - span / 2, span);
    emit timeRangeChanged(timeRangeStart(), timeRangeEnd());
}

double MTrendWidget::cursorTime() const
{
    const QRectF plot = plotRect();
    if (d->cursorX < plot.left() || d->cursorX > plot.right())
        return notANumber;
    return timeAtColumn(plot, d->cursorX);
}

QSize MTrendWidget::sizeHint() const
{
    return {640, 360};
}

void MTrendWidget::followNewest()
{
    const double newest = d->newest;
    if (!d->realTime || std::isnan(newest))
        return;
    const double start = newest - d->span;
    // A range that leaps by more than its length (to the first points, or on after a long
    // pause) shows nothing of the history read for it: that is read again.
    const bool leap = std::abs(start - d->start) > d->span;
    d->start = start;
    if (leap)
        readShownRange();
}

void MTrendWidget::showRange(double startMs, double spanMs)
{
    d->span = qBound(shortestRange, spanMs, longestRange);
    d->start = qBound(-farthestTime, startMs, farthestTime - d->span);
    followNewest();
    syncAxis();
    readShownRange();
    scheduleFrame();
}

// The group's time axis shows the range: the renderer reads it from there.
void MTrendWidget::syncAxis()
{
    MTimeAxis &t = d->group.timeAxis();
    t.minTime = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(d->start)));
    t.maxTime = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(d->start + d->span)));
    t.realTimeMode = d->realTime;
}

// Asks for a frame no sooner than a frame interval after the last one, so that any number of
// appends in between cost one frame.
void MTrendWidget::scheduleFrame()
{
    if (d->frameTimer.isActive() || d->frameAsked || !isVisible())
        return;
    const qint64 interval = 1000 / d->frameRate;
    const qint64 since = d->sinceFrame.isValid() ? d->sinceFrame.elapsed() : interval;
    d->frameTimer.start(int(qMax<qint64>(0, interval - since)));
}

QRectF MTrendWidget::plotRect() const
{
    MTrendRender render(d->group, size());
    configure(render);
    return render.plotRect();
}

// Gives the renderer what the widget was told beyond the group.
void MTrendWidget::configure(MTrendRender &render) const
{
    render.setLegendWrapped(d->legendWrapped);
    render.setBackground(d->background);
    render.setCalendarTicks(d->calendarTicks);
    for (int i = 0; i < d->axisCurves.size() && i < d->group.CurveNum(); ++i) {
        if (d->axisCurves.at(i) >= 0)
            render.setAxisCurve(i, d->axisCurves.at(i));
    }
    for (const kelvora::widgets::TrendWidgetPrivate::Limit &l : qAsConst(d->limits))
        render.addLimitLine(l.curve, l.value, l.label, l.color);
}

void MTrendWidget::setAxisCurve(int curve, int axisCurve)
{
    const int curves = d->group.CurveNum();
    if (curve < 0 || curve >= curves)
        return;
    if (d->axisCurves.size() < curves)
        d->axisCurves.insert(d->axisCurves.end(), curves - d->axisCurves.size(), -1);
    d->axisCurves[curve] = axisCurve >= 0 && axisCurve < curves ? axisCurve : -1;
    update();
}

int MTrendWidget::axisCurve(int curve) const
{
    return curve >= 0 && curve < d->axisCurves.size() && curve < d->group.CurveNum()
               ? d->axisCurves.at(curve)
               : -1;
}

bool MTrendWidget::addLimitLine(int curve, double value, const QString &label, const QColor &color)
{
    if (curve < 0 || curve >= d->group.CurveNum() || !std::isfinite(value))
        return false;
    d->limits.append({curve, value, label, color});
    update();
    return true;
}

void MTrendWidget::clearLimitLines()
{
    d->limits.clear();
    update();
}

int MTrendWidget::limitLineCount() const
{
    return int(d->limits.size());
}

QColor MTrendWidget::background() const
{
    return d->background;
}

void MTrendWidget::setBackground(const QColor &color)
{
    d->background = color;
    update();
}

bool MTrendWidget::hasCalendarTicks() const
{
    return d->calendarTicks;
}

void MTrendWidget::setCalendarTicks(bool on)
{
    d->calendarTicks = on;
    update();
}

bool MTrendWidget::isLegendWrapped() const
{
    return d->legendWrapped;
}

void MTrendWidget::setLegendWrapped(bool wrapped)
{
    d->legendWrapped = wrapped;
    update();
}

double MTrendWidget::timeAtColumn(const QRectF &plot, double x) const
{
    return d->start + (x - plot.left()) / plot.width() * d->span;
}

void MTrendWidget::paintEvent(QPaintEvent *)
{
    d->sinceFrame.start();
    d->frameAsked = false;
    followNewest();
    syncAxis();
    MTrendRender render(d->group, size());
    configure(render);
    d->drawn.resize(d->group.CurveNum());
    for (int i = 0; i < d->buffers.size() && i < d->group.CurveNum(); ++i) {
        const ShownPoints shown = d->shownPoints(i);
        if (shown.historySize == 0) {
            render.setCurvePoints(i, shown.live, qsizetype(shown.liveSize));
            continue;
        }
        // The history, then the live points after its end from one before the shown range.
        const QPointF *liveEnd = shown.live + shown.liveSize;
        const QPointF *from = firstFrom(shown.live, liveEnd, d->start);
        if (from != shown.live)
            --from;
        QVector<QPointF> &drawn = d->drawn[i];
        drawn.clear();
        drawn.reserve(int(shown.historySize) + int(liveEnd - from));
        drawn.append(d->history.at(i));
        for (const QPointF *p = from; p != liveEnd; ++p)
            drawn.append(*p);
        render.setCurvePoints(i, drawn.constData(), drawn.size());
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
    if (!plot.isValid() || d->cursorX < plot.left() || d->cursorX > plot.right())
        return;
    const double x = std::floor(d->cursorX);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(cursorColor, 1));
    p.drawLine(QLineF(x, plot.top() + 1, x, plot.bottom() - 1));

    const double time = timeAtColumn(plot, d->cursorX);
    QStringList lines{QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(qint64(time)),
                                            QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz t"))};
    for (int i = 0; i < d->group.CurveNum(); ++i) {
        const MTrendCurve *c = d->group.trendCurveAt(i);
        ValueKind kind = NoValue;
        const double value = d->valueAt(plot, i, time, &kind);
        lines << QStringLiteral("%1: %2").arg(c ? c->name : QString(),
                                              cursorValueText(value, kind));
    }
    const QFontMetricsF fm(font());
    double width = 0;
    for (const QString &line : lines)
        width = qMax(width, fm.horizontalAdvance(line));
    const double pad = 4;
    QRectF box(x + pad, plot.top() + pad, width + 2 * pad,
               fm.height() * double(lines.size()) + 2 * pad);
    if (box.right() > plot.right())
        box.moveRight(x - pad);
    p.fillRect(box, cursorBackground);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < lines.size(); ++i) {
        const MTrendCurve *c = i > 0 ? d->group.trendCurveAt(i - 1) : nullptr;
        p.setPen(c ? c->lineColor : cursorColor);
        p.drawText(QPointF(box.left() + pad, box.top() + pad + fm.ascent() + i * fm.height()),
                   lines.at(i));
    }
}

void MTrendWidget::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / wheelStep;
    if (steps == 0) {
        event->ignore();
        return;
    }
    const QRectF plot = plotRect();
    const double x = event->position().x();
    // In real-time mode the range keeps ending at the newest point; else the pointed time
    // stays under the mouse.
    const double anchor = !d->realTime && x >= plot.left() && x <= plot.right()
                              ? (x - plot.left()) / plot.width()
                              : 1.0;
    const double anchorTime = d->start + anchor * d->span;
    const double span = qBound(shortestRange, d->span * std::pow(zoomPerStep, steps), longestRange);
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
    d->panFromX = event->pos().x();
    d->panFromStart = d->start;
    event->accept();
}

void MTrendWidget::mouseMoveEvent(QMouseEvent *event)
{
    d->cursorX = event->pos().x();
    if (d->panFromX >= 0 && (event->buttons() & Qt::LeftButton)) {
        const QRectF plot = plotRect();
        const double shift = (d->panFromX - d->cursorX) / plot.width() * d->span;
        if (shift != 0.0) {
            setRealTime(false);
            showRange(d->panFromStart + shift, d->span);
            emit timeRangeChanged(timeRangeStart(), timeRangeEnd());
        }
    }
    scheduleFrame();
}

void MTrendWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        d->panFromX = -1.0;
    QWidget::mouseReleaseEvent(event);
}

void MTrendWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setRealTime(true);
    d->panFromX = -1.0;
    event->accept();
}

void MTrendWidget::leaveEvent(QEvent *event)
{
    d->cursorX = -1.0;
    scheduleFrame();
    QWidget::leaveEvent(event);
}

void MTrendWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        readShownRange();
}

void MTrendWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleFrame();
}
