// History-backed curves of the live trend in a real window: reads of the shown range in the
// background through a source written here (it counts its calls, can be slowed down and made
// to fail), live points on top, the cursor's stored and interpolated values, CSV export.
#include "support/memorytrendsource.h"
#include "support/textrecorder.h"
#include "widgets/mtrendrender.h"
#include "widgets/mtrendwidget.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QColor levelColor(0x00, 0xa0, 0x00);
constexpr qint64 t0 = 1700000000000; // ms since 1970 UTC
constexpr qint64 minute = 60000;
const QString levelTag = QStringLiteral("tank1.level");

// One curve, Level, on a 0-100 axis, in a window of 800x400 pixels showing one minute from
// t0, not in real-time mode; its history comes from a MemoryTrendSource.
class TrendHistoryTest : public ::testing::Test
{
protected:
    TrendHistoryTest() : state(std::make_shared<MemoryTrendState>())
    {
        widget = std::make_unique<MTrendWidget>();
        MTrendGroup &g = widget->group();
        auto *c = static_cast<MTrendCurve *>(g.AddCurve());
        c->name = QStringLiteral("Level");
        c->lineColor = levelColor;
        c->pointStyle = 0;
        c->setValueAxis(std::make_unique<MFloatAxis>(c));
        c->valueAxis()->minScale = 0;
        c->valueAxis()->maxScale = 100;
        g.timeAxis().minTime = QDateTime::fromMSecsSinceEpoch(t0);
        g.timeAxis().maxTime = QDateTime::fromMSecsSinceEpoch(t0 + minute);
        g.timeAxis().realTimeMode = false;
        widget->updateFromGroup();
        widget->resize(800, 400);
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }

    // A stored point every `stepMs` from `from` to `to` (ms after t0) at `value`.
    void store(qint64 from, qint64 to, qint64 stepMs, double value)
    {
        QVector<QPointF> &points = state->points[levelTag];
        for (qint64 t = from; t <= to; t += stepMs)
            points.append({double(t0 + t), value});
    }

    // Hands the widget the source and the tag, and waits for the read.
    void connectSource()
    {
        QSignalSpy finished(widget.get(), &MTrendWidget::readFinished);
        widget->setSource(std::make_unique<MemoryTrendSource>(state));
        widget->setCurveTag(0, levelTag);
        ASSERT_TRUE(finished.wait(5000));
        ASSERT_EQ(finished.size(), 1);
        EXPECT_TRUE(finished.at(0).at(0).toBool()) << qPrintable(finished.at(0).at(1).toString());
    }

    bool settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (widget->isReading() && clock.elapsed() < 5000)
            QTest::qWait(5);
        return !widget->isReading();
    }

    QImage screenshot()
    {
        widget->repaint();
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    MTrendRender layout() const { return MTrendRender(widget->group(), widget->size()); }
    double rowOf(double value) const
    {
        return layout().rowOf(*widget->group().trendCurveAt(0)->valueAxis(), value);
    }
    double columnOfTime(double ms) const
    {
        return layout().columnOf((ms - widget->timeRangeStart()) / 1000.0);
    }
    // The share of the plot's columns from `fromX` to `toX` with the level color on row `y`
    // (give or take a pixel).
    double share(const QImage &image, double y, double fromX, double toX) const
    {
        int hits = 0;
        int all = 0;
        for (int x = int(fromX); x < int(toX); ++x, ++all) {
            bool hit = false;
            for (int dy = -1; dy <= 1; ++dy)
                hit = hit || image.pixelColor(x, int(std::floor(y)) + dy) == levelColor;
            hits += hit ? 1 : 0;
        }
        return all > 0 ? double(hits) / all : 0.0;
    }
    void send(QEvent *event) { QApplication::sendEvent(widget.get(), event); }
    QPointF global(const QPointF &at) const { return widget->mapToGlobal(at.toPoint()); }
    void wheel(const QPointF &at, int delta)
    {
        QWheelEvent e(at, global(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        send(&e);
    }
    void drag(const QPointF &from, const QPointF &to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, global(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, global(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, global(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        send(&press);
        send(&move);
        send(&release);
    }
    // The CSV the widget exports of curve 0 with `columns`, once the export has ended.
    QByteArray exported(int columns, bool *ok, QString *error)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSignalSpy done(widget.get(), &MTrendWidget::exportFinished);
        EXPECT_TRUE(widget->exportCsv(&buffer, 0, columns)) << qPrintable(widget->errorString());
        EXPECT_TRUE(done.wait(5000));
        *ok = !done.isEmpty() && done.at(0).at(0).toBool();
        *error = done.isEmpty() ? QString() : done.at(0).at(1).toString();
        return buffer.data();
    }

    std::shared_ptr<MemoryTrendState> state;
    std::unique_ptr<MTrendWidget> widget;
};

// The shown range is read at one column per pixel of the plot, and drawn.
TEST_F(TrendHistoryTest, ReadsTheShownRangeAtOneColumnPerPixelAndDrawsIt)
{
    store(-minute, 2 * minute, 100, 40);
    connectSource();
    const MemoryTrendState::Request r = state->last();
    EXPECT_EQ(r.tag, levelTag);
    EXPECT_EQ(r.from, t0);
    EXPECT_EQ(r.to, t0 + minute);
    EXPECT_EQ(r.columns, int(layout().plotRect().width()));
    EXPECT_GT(widget->historyPointCount(0), 0);
    EXPECT_EQ(widget->pointCount(0), 0); // no live points
    const QRectF plot = layout().plotRect();
    EXPECT_GT(share(screenshot(), rowOf(40), plot.left() + 2, plot.right() - 2), 0.95);

    // A resize reads again for the new width.
    QSignalSpy finished(widget.get(), &MTrendWidget::readFinished);
    widget->resize(600, 400);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(state->last().columns, int(layout().plotRect().width()));
    // So does a curve's tag; an empty tag reads nothing for the curve and drops its history.
    widget->setCurveTag(0, QString());
    EXPECT_EQ(widget->historyPointCount(0), 0);
    EXPECT_FALSE(widget->isReading());
}

// A read that gives more points than the capacity keeps the newest, as a buffer does.
TEST_F(TrendHistoryTest, AReadKeepsAtMostTheCapacity)
{
    widget->setCapacity(10);
    store(0, minute, 1000, 30); // 61 points, one a column
    state->points[levelTag].last().setY(70);
    connectSource();
    ASSERT_EQ(widget->historyPointCount(0), 10);
    EXPECT_TRUE(std::isnan(widget->valuesAt(double(t0 + 50000)).at(0)));
    EXPECT_EQ(widget->valuesAt(double(t0 + 51000)).at(0), 30.0);
    EXPECT_EQ(widget->valuesAt(double(t0 + minute)).at(0), 70.0);
}

// Zoom and pan while live points keep arriving and each read takes half a second: the event
// loop never pauses for long, the reads are coalesced (far fewer than the requests), and the
// history shown at the end is that of the range shown.
TEST_F(TrendHistoryTest, ZoomAndPanReadInTheBackgroundWhilePointsArrive)
{
    store(-10 * minute, 10 * minute, 50, 30);
    connectSource();
    state->delayMs = 500;
    const int callsBefore = state->calls;
    QSignalSpy started(widget.get(), &MTrendWidget::readStarted);
    QSignalSpy finished(widget.get(), &MTrendWidget::readFinished);

    // The loop's longest pause, measured by a timer that ticks every 5 ms.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    sinceTick.start();
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]() { longestPause = qMax(longestPause, sinceTick.restart()); });
    ticker.start(5);
    // Live points, from the end of the minute on, every 10 ms.
    qint64 live = t0 + minute;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&]() {
        widget->appendPoint(0, double(live), 70);
        live += 100;
    });
    feeder.start(10);

    const QRectF plot = layout().plotRect();
    const QPointF middle = plot.center();
    int requests = 0;
    for (int i = 0; i < 6; ++i, ++requests) {
        if (i % 2 == 0)
            wheel(middle, i < 3 ? 120 : -120);
        else
            drag(middle, middle - QPointF(40, 0));
        QTest::qWait(40);
    }
    EXPECT_TRUE(widget->isReading());
    sinceTick.restart();
    ASSERT_TRUE(settle());
    ticker.stop();
    feeder.stop();

    EXPECT_LT(longestPause, 250) << "the GUI thread waited for a read";
    EXPECT_EQ(started.size(), 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    const int reads = state->calls - callsBefore;
    EXPECT_GE(reads, 1);
    EXPECT_LT(reads, requests);
    const MemoryTrendState::Request r = state->last();
    EXPECT_EQ(r.from, qint64(std::floor(widget->timeRangeStart())));
    EXPECT_EQ(r.to, qint64(std::floor(widget->timeRangeEnd())));
    EXPECT_GT(widget->pointCount(0), 10);
    EXPECT_GT(widget->historyPointCount(0), 0);
}

// A read whose range is no longer shown when it ends is dropped: the history shown is that of
// the range asked last, and one readFinished() ends both.
TEST_F(TrendHistoryTest, TheResultOfARangeNoLongerShownIsDropped)
{
    store(-10 * minute, 10 * minute, 1000, 30);
    connectSource();
    state->delayMs = 300;
    QSignalSpy finished(widget.get(), &MTrendWidget::readFinished);
    widget->setTimeRange(double(t0 - 5 * minute), double(t0 - 4 * minute));
    QElapsedTimer clock;
    clock.start();
    while (!state->inRead && clock.elapsed() < 2000)
        QThread::msleep(1);
    ASSERT_TRUE(state->inRead);
    state->delayMs = 0;
    widget->setTimeRange(double(t0 + 4 * minute), double(t0 + 5 * minute));
    ASSERT_TRUE(settle());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(state->calls, 3);
    EXPECT_EQ(state->last().from, t0 + 4 * minute);
    ASSERT_EQ(widget->historyPointCount(0), 61);
    // The stale read's points (before t0) would show at the left edge of the range asked last.
    const QRectF plot = layout().plotRect();
    EXPECT_GT(share(screenshot(), rowOf(30), plot.left() + 2, plot.right() - 2), 0.95);
    EXPECT_TRUE(std::isnan(widget->valuesAt(double(t0 - 4 * minute)).at(0)));
    EXPECT_EQ(widget->valuesAt(double(t0 + 4 * minute + 500)).at(0), 30.0);
}

// Live points are drawn on top of the history after its end; those within it are not.
TEST_F(TrendHistoryTest, LivePointsAreDrawnAfterTheHistorysEnd)
{
    store(0, 30000, 100, 50);
    connectSource();
    QVector<QPointF> points;
    for (qint64 t = 10000; t <= 20000; t += 100)
        points.append({double(t0 + t), 10}); // within the history
    for (qint64 t = 40000; t <= minute; t += 100)
        points.append({double(t0 + t), 90});
    ASSERT_EQ(widget->appendPoints(0, points), points.size());
    const QImage image = screenshot();
    const double historyEnd = columnOfTime(double(t0 + 30000));
    const double liveStart = columnOfTime(double(t0 + 40000));
    const QRectF plot = layout().plotRect();
    EXPECT_GT(share(image, rowOf(50), plot.left() + 2, historyEnd - 2), 0.95);
    EXPECT_EQ(share(image, rowOf(10), plot.left() + 2, plot.right() - 2), 0.0);
    EXPECT_GT(share(image, rowOf(90), liveStart + 2, plot.right() - 2), 0.95);
    EXPECT_EQ(share(image, rowOf(90), plot.left() + 2, historyEnd - 2), 0.0);
    // The value there is the history's, then the live one's.
    EXPECT_EQ(widget->valuesAt(double(t0 + 15000)).at(0), 50.0);
    EXPECT_EQ(widget->valuesAt(double(t0 + 50000)).at(0), 90.0);
}

// The cursor: a stored point in the cursor's pixel column gives its value, else the value
// is interpolated between the points around; the box says which.
TEST_F(TrendHistoryTest, TheCursorSaysWhetherAValueIsStoredOrInterpolated)
{
    state->points[levelTag] = {{double(t0), 0}, {double(t0 + 30000), 30}, {double(t0 + 50000), 70}};
    connectSource();
    struct Case
    {
        qint64 at;
        MTrendWidget::ValueKind kind;
        double value;
        const char *text;
    };
    // The first millisecond of the pixel column of the point at 30 s.
    const QRectF plot = layout().plotRect();
    const double column = std::floor(columnOfTime(double(t0 + 30000)));
    const qint64 columnStart =
        qint64(std::ceil(double(minute) * (column - plot.left()) / plot.width()));
    const Case cases[] = {
        {30000, MTrendWidget::StoredValue, 30, "Level: 30 (stored)"},
        {columnStart, MTrendWidget::StoredValue, 30, nullptr},
        {columnStart - 1, MTrendWidget::InterpolatedValue, 30.0 * double(columnStart - 1) / 30000,
         nullptr},
        {15000, MTrendWidget::InterpolatedValue, 15, "Level: %1 (interpolated)"},
        {40000, MTrendWidget::InterpolatedValue, 50, "Level: %1 (interpolated)"},
        {55000, MTrendWidget::NoValue, qQNaN(), "Level: –"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        MTrendWidget::ValueKind kind = MTrendWidget::NoValue;
        const double value = widget->cursorValue(0, double(t0 + c.at), &kind);
        EXPECT_EQ(kind, c.kind);
        if (c.kind == MTrendWidget::NoValue)
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_NEAR(value, c.value, c.kind == MTrendWidget::StoredValue ? 0.0 : 0.01);
        if (!c.text)
            continue;
        // The mouse at the time's column: the box shows the text.
        const QPointF at(std::floor(columnOfTime(double(t0 + c.at))) + 0.5, plot.center().y());
        QMouseEvent move(QEvent::MouseMove, at, global(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        send(&move);
        const double shown = widget->cursorValue(0, widget->cursorTime(), &kind);
        EXPECT_EQ(kind, c.kind);
        if (c.kind == MTrendWidget::StoredValue) {
            EXPECT_EQ(shown, value);
        } else if (c.kind == MTrendWidget::InterpolatedValue) {
            EXPECT_NEAR(shown, value, 0.1);
        }
        TextRecorder recorder(widget->size());
        widget->render(&recorder);
        QStringList texts;
        for (const TextRecorder::Text &t : recorder.texts())
            texts.append(t.text);
        const QString text = QString::fromUtf8(c.text);
        const QString expected =
            text.contains(QLatin1String("%1")) ? text.arg(QString::number(shown, 'g', 6)) : text;
        EXPECT_TRUE(texts.contains(expected)) << qPrintable(texts.join('|'));
        const QDateTime shownTime = QDateTime::fromMSecsSinceEpoch(qint64(widget->cursorTime()));
        EXPECT_TRUE(texts.contains(
            QLocale::c().toString(shownTime, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz t"))))
            << qPrintable(texts.join('|'));
    }
    EXPECT_TRUE(std::isnan(widget->cursorValue(1, double(t0)))) << "an index of no curve";
}

// Export of the shown range: every stored point, or the points for a number of columns, as
// CSV of exactly these bytes; a failing source and refused exports say why.
TEST_F(TrendHistoryTest, ExportsTheShownRangeRawAndPerColumn)
{
    state->points[levelTag] = {{double(t0 - 1), 99},        {double(t0), 1.5},
                               {double(t0 + 1000), -2},     {double(t0 + 1500), 7},
                               {double(t0 + 30000), 0.1},   {double(t0 + 45000), 1e-7},
                               {double(t0 + 45001), 3},     {double(t0 + minute), 12345678.9},
                               {double(t0 + minute + 1), 5}};
    connectSource();
    bool ok = false;
    QString error;
    EXPECT_EQ(exported(0, &ok, &error), QByteArray("time,value\n"
                                                   "1700000000000,1.5\n"
                                                   "1700000001000,-2\n"
                                                   "1700000001500,7\n"
                                                   "1700000030000,0.1\n"
                                                   "1700000045000,1e-07\n"
                                                   "1700000045001,3\n"
                                                   "1700000060000,12345678.9\n"));
    EXPECT_TRUE(ok) << qPrintable(error);
    EXPECT_EQ(state->last().columns, 0);
    // Four columns of 15 s: each its lowest and highest at their own times.
    EXPECT_EQ(exported(4, &ok, &error), QByteArray("time,value\n"
                                                   "1700000001000,-2\n"
                                                   "1700000001500,7\n"
                                                   "1700000030000,0.1\n"
                                                   "1700000045000,1e-07\n"
                                                   "1700000045001,3\n"
                                                   "1700000060000,12345678.9\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(state->last().columns, 4);

    state->failing = true;
    EXPECT_EQ(exported(0, &ok, &error), QByteArray());
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("export of tank1.level: the store is gone"));

    QBuffer closed;
    EXPECT_FALSE(widget->exportCsv(&closed, 0, 0));
    EXPECT_EQ(widget->errorString(),
              QStringLiteral("export of tank1.level: the device is not open for writing"));
    closed.open(QIODevice::WriteOnly);
    EXPECT_FALSE(widget->exportCsv(&closed, 1, 0));
    EXPECT_EQ(widget->errorString(), QStringLiteral("no curve 1 to export"));
    EXPECT_FALSE(widget->exportCsv(&closed, 0, -1));
    widget->setCurveTag(0, QString());
    EXPECT_FALSE(widget->exportCsv(&closed, 0, 0));
    EXPECT_EQ(widget->errorString(), QStringLiteral("curve 0 reads no tag"));
    EXPECT_EQ(closed.data(), QByteArray());
}

// A source that fails: the error is signalled with the tag, and the widget keeps the history
// and the live points it showed.
TEST_F(TrendHistoryTest, AFailingSourceIsSignalledAndThePointsStay)
{
    store(-10 * minute, 10 * minute, 1000, 30);
    connectSource();
    widget->appendPoint(0, double(t0 + 11 * minute), 60);
    const int history = widget->historyPointCount(0);
    ASSERT_GT(history, 0);
    state->failing = true;
    QSignalSpy finished(widget.get(), &MTrendWidget::readFinished);
    widget->setTimeRange(double(t0 + minute), double(t0 + 2 * minute));
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("tank1.level: the store is gone"));
    EXPECT_EQ(widget->errorString(), QStringLiteral("tank1.level: the store is gone"));
    EXPECT_EQ(widget->historyPointCount(0), history);
    EXPECT_EQ(widget->pointCount(0), 1);
}

// In real-time mode the history is read once for the range; the live points take over as the
// range follows them.
TEST_F(TrendHistoryTest, InRealTimeModeTheHistoryIsReadOnce)
{
    store(0, minute, 100, 30);
    widget->setRealTime(true);
    connectSource();
    const int calls = state->calls;
    for (qint64 t = minute; t < 3 * minute; t += 100)
        widget->appendPoint(0, double(t0 + t), 80);
    QTest::qWait(100);
    EXPECT_FALSE(widget->isReading());
    EXPECT_EQ(state->calls, calls);
    EXPECT_EQ(widget->timeRangeEnd(), double(t0 + 3 * minute - 100));
    const QRectF plot = layout().plotRect();
    EXPECT_GT(share(screenshot(), rowOf(80), plot.left() + 2, plot.right() - 2), 0.95);
}

// A widget destroyed during a slow read waits a bounded time; the source is destroyed on the
// reader thread once its read ends, and a new source replaces the old one there.
TEST_F(TrendHistoryTest, DestroyingTheWidgetWaitsABoundedTime)
{
    store(0, minute, 1000, 30);
    connectSource();
    auto second = std::make_shared<MemoryTrendState>();
    widget->setSource(std::make_unique<MemoryTrendSource>(second));
    QElapsedTimer clock;
    clock.start();
    while (!state->destroyed && clock.elapsed() < 2000)
        QTest::qWait(5);
    EXPECT_TRUE(state->destroyed);
    ASSERT_TRUE(settle());
    EXPECT_EQ(second->calls, 1);
    second->delayMs = 900;
    widget->setTimeRange(double(t0 + minute), double(t0 + 2 * minute));
    while (!second->inRead && clock.elapsed() < 4000)
        QThread::msleep(1);
    clock.restart();
    widget.reset();
    EXPECT_LT(clock.elapsed(), 800);
    while (!second->destroyed && clock.elapsed() < 3000)
        QTest::qWait(10);
    EXPECT_TRUE(second->destroyed);
    // The thread, let go, deletes itself on this thread's event loop once it has ended.
    QTest::qWait(100);
}

} // namespace
