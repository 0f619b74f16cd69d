// The live trend in a real window: screenshots checked at the rows and columns that the
// values, the axes and the shown time range give; frames counted against the frame rate.
#include "widgets/mtrendrender.h"
#include "widgets/mtrendwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QColor levelColor(0x00, 0xa0, 0x00);
const QColor pressureColor(0xa0, 0x00, 0xa0);
const QColor highColor(0xff, 0x00, 0x00);
const QColor lowColor(0x00, 0x00, 0xff);
const QColor cursorColor(0x30, 0x30, 0x30);
constexpr double t0 = 1.7e12; // milliseconds since the epoch
constexpr double minute = 60000.0;

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Two curves: Level on a 0-100 axis with a high limit at 80 and a low one at 20, Pressure on a
// 0-10 axis; a window of 800x400 pixels showing one minute.
class TrendWidgetTest : public ::testing::Test
{
protected:
    TrendWidgetTest()
    {
        MTrendGroup &g = widget.group();
        g.name = QStringLiteral("Tanks");
        addCurve(QStringLiteral("Level"), levelColor, 0, 100);
        MFloatAxis &level = *g.trendCurveAt(0)->valueAxis();
        level.tl = {80.0, highColor, true};
        level.bl = {20.0, lowColor, true};
        addCurve(QStringLiteral("Pressure"), pressureColor, 0, 10);
        g.timeAxis().minTime = QDateTime::fromMSecsSinceEpoch(qint64(t0));
        g.timeAxis().maxTime = QDateTime::fromMSecsSinceEpoch(qint64(t0 + minute));
        g.timeAxis().realTimeMode = false;
        widget.updateFromGroup();
        widget.resize(800, 400);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    void addCurve(const QString &name, const QColor &color, double low, double high)
    {
        auto *c = static_cast<MTrendCurve *>(widget.group().AddCurve());
        c->name = name;
        c->lineColor = color;
        c->pointStyle = 0;
        c->setValueAxis(std::make_unique<MFloatAxis>(c));
        c->valueAxis()->minScale = low;
        c->valueAxis()->maxScale = high;
        c->valueAxis()->color = Qt::black;
    }

    // A point every 100 ms from `from` to `to` (milliseconds after t0) at `value`.
    void fill(int curve, double from, double to, double value)
    {
        QVector<QPointF> points;
        for (double t = from; t <= to; t += 100)
            points.append({t0 + t, value});
        ASSERT_EQ(widget.appendPoints(curve, points), points.size());
    }

    // The window as it is on the screen, once it has drawn what it was given.
    QImage screenshot()
    {
        widget.repaint();
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The layout the widget draws with.
    MTrendRender layout() const { return MTrendRender(widget.group(), widget.size()); }
    double rowOf(int curve, double value) const
    {
        return layout().rowOf(*widget.group().trendCurveAt(curve)->valueAxis(), value);
    }
    double columnOfTime(double ms) const
    {
        return layout().columnOf((ms - widget.timeRangeStart()) / 1000.0);
    }

    // Whether a pixel of `color` lies within a pixel of (x, y).
    static bool near(const QImage &image, double x, double y, const QColor &color)
    {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint at(int(std::floor(x)) + dx, int(std::floor(y)) + dy);
                if (image.rect().contains(at) && image.pixelColor(at) == color)
                    return true;
            }
        }
        return false;
    }
    // The share of the plot's columns with a pixel of `color` on row `y` (give or take one).
    double rowShare(const QImage &image, double y, const QColor &color) const
    {
        const QRectF plot = layout().plotRect();
        int hits = 0;
        for (int x = int(plot.left()) + 2; x < int(plot.right()) - 1; ++x)
            hits += near(image, x, y, color) ? 1 : 0;
        return hits / plot.width();
    }
    // The leftmost column of the plot with `color` on row `y`; -1 when there is none.
    int firstColumn(const QImage &image, double y, const QColor &color) const
    {
        const QRectF plot = layout().plotRect();
        for (int x = int(plot.left()) + 2; x < int(plot.right()) - 1; ++x) {
            if (image.pixelColor(x, int(std::floor(y))) == color)
                return x;
        }
        return -1;
    }

    void send(QEvent *event) { QApplication::sendEvent(&widget, event); }
    QPointF global(const QPointF &at) const { return widget.mapToGlobal(at.toPoint()); }

    MTrendWidget widget;
};

TEST_F(TrendWidgetTest, LimitLinesAndCurvesAreAtTheirRowsInTheirColors)
{
    fill(0, 0, minute, 50);
    fill(1, 0, minute, 2.5);
    const QImage image = screenshot();
    // Dashed limit lines across the plot, at their values on the level axis.
    EXPECT_GT(rowShare(image, std::round(rowOf(0, 80)), highColor), 0.4);
    EXPECT_GT(rowShare(image, std::round(rowOf(0, 20)), lowColor), 0.4);
    EXPECT_EQ(rowShare(image, std::round(rowOf(0, 50)), highColor), 0.0);
    // Solid curves, each on its own axis's scale.
    EXPECT_GT(rowShare(image, rowOf(0, 50), levelColor), 0.95);
    EXPECT_GT(rowShare(image, rowOf(1, 2.5), pressureColor), 0.95);
    EXPECT_EQ(rowShare(image, rowOf(0, 60), levelColor), 0.0);
}

// A curve without an axis of its own drawn on the level axis, and limit lines given to the
// widget on that axis: at their rows in their colors until they are cleared.
TEST_F(TrendWidgetTest, ACurveOnAnotherCurvesAxisAndGivenLimitLinesAreAtTheirRows)
{
    const QColor secondColor(0x00, 0x60, 0xc0);
    const QColor givenColor(0xc0, 0x80, 0x00);
    auto *second = static_cast<MTrendCurve *>(widget.group().AddCurve());
    second->name = QStringLiteral("Level 2");
    second->lineColor = secondColor;
    second->pointStyle = 0;
    widget.updateFromGroup();
    widget.setAxisCurve(2, 0);
    EXPECT_EQ(widget.axisCurve(2), 0);
    EXPECT_TRUE(widget.addLimitLine(2, 90, QStringLiteral("High 90 %"), givenColor));
    EXPECT_FALSE(widget.addLimitLine(3, 90, QStringLiteral("no curve"), givenColor));
    EXPECT_FALSE(widget.addLimitLine(2, qQNaN(), QStringLiteral("no value"), givenColor));
    EXPECT_EQ(widget.limitLineCount(), 1);
    fill(0, 0, minute, 50);
    // On its own scale a flat curve would be drawn in the middle of the plot, at 50 on the
    // level axis; at 30 on that axis it shows that it took the axis.
    fill(2, 0, minute, 30);
    QImage image = screenshot();
    EXPECT_GT(rowShare(image, rowOf(0, 30), secondColor), 0.95);
    EXPECT_EQ(rowShare(image, rowOf(0, 50), secondColor), 0.0);
    EXPECT_GT(rowShare(image, std::round(rowOf(0, 90)), givenColor), 0.4);
    widget.clearLimitLines();
    EXPECT_EQ(widget.limitLineCount(), 0);
    image = screenshot();
    EXPECT_EQ(rowShare(image, std::round(rowOf(0, 90)), givenColor), 0.0);
    // Without the axis given, the curve has a scale of its own again.
    widget.setAxisCurve(2, -1);
    EXPECT_EQ(widget.axisCurve(2), -1);
    image = screenshot();
    EXPECT_EQ(rowShare(image, rowOf(0, 30), secondColor), 0.0);
}

// The trend drawn on another color: the plot and the margins take it, the curves stay.
TEST_F(TrendWidgetTest, DrawsOnTheBackgroundGiven)
{
    const QColor gray(0xd6, 0xd6, 0xd6);
    fill(0, 0, minute, 50);
    EXPECT_EQ(widget.background(), QColor(Qt::white));
    EXPECT_EQ(screenshot().pixelColor(2, 2), QColor(Qt::white));
    widget.setBackground(gray);
    EXPECT_EQ(widget.background(), gray);
    const QImage image = screenshot();
    const QRectF plot = layout().plotRect();
    EXPECT_EQ(image.pixelColor(2, 2), gray);
    // Across the plot but where grid lines cross it.
    int grayColumns = 0;
    for (int x = int(plot.left()) + 2; x < int(plot.right()) - 1; ++x)
        grayColumns += image.pixelColor(x, int(rowOf(0, 75))) == gray ? 1 : 0;
    EXPECT_GT(grayColumns, 0.9 * plot.width());
    EXPECT_GT(rowShare(image, rowOf(0, 50), levelColor), 0.95);
}

TEST_F(TrendWidgetTest, InRealTimeModeTheNewestPointIsAtTheRightEdge)
{
    widget.setRealTime(true);
    fill(0, 0, 2 * minute, 50);
    fill(0, 2 * minute + 100, 2 * minute + 6000, 90);
    const QRectF plot = layout().plotRect();
    EXPECT_EQ(widget.timeRangeEnd(), t0 + 2 * minute + 6000);
    QImage image = screenshot();
    EXPECT_TRUE(near(image, plot.right() - 3, rowOf(0, 90), levelColor));
    EXPECT_FALSE(near(image, plot.right() - 3, rowOf(0, 50), levelColor));
    EXPECT_TRUE(near(image, plot.center().x(), rowOf(0, 50), levelColor));
    // The step to 90 is six seconds before the right edge.
    const double step = plot.right() - plot.width() * 6000 / minute;
    EXPECT_NEAR(firstColumn(image, rowOf(0, 90), levelColor), step, 3);

    // Ten seconds more at 30: the range moves on, and the step with it.
    fill(0, 2 * minute + 6100, 2 * minute + 16000, 30);
    image = screenshot();
    EXPECT_TRUE(near(image, plot.right() - 3, rowOf(0, 30), levelColor));
    EXPECT_FALSE(near(image, plot.right() - 3, rowOf(0, 90), levelColor));
    EXPECT_NEAR(firstColumn(image, rowOf(0, 90), levelColor),
                plot.right() - plot.width() * 16000 / minute, 3);
}

TEST_F(TrendWidgetTest, WheelZoomsAroundThePointedTimeAndDragPans)
{
    // A step from 50 to 70 at 45 s.
    fill(0, 0, 45000, 50);
    fill(0, 45100, minute, 70);
    const QRectF plot = layout().plotRect();
    QImage image = screenshot();
    EXPECT_NEAR(firstColumn(image, rowOf(0, 70), levelColor), columnOfTime(t0 + 45000), 2);

    // One step in at the middle: the range is 0.8 of a minute, the pointed time in place.
    const QPointF middle = plot.center().toPoint();
    const double anchor = (middle.x() - plot.left()) / plot.width();
    const double start = t0 + anchor * (minute - 0.8 * minute);
    QWheelEvent wheel(middle, global(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    send(&wheel);
    EXPECT_NEAR(widget.timeRangeStart(), start, 1);
    EXPECT_NEAR(widget.timeRangeEnd(), start + 48000, 1);
    image = screenshot();
    const double stepColumn = plot.left() + plot.width() * (t0 + 45000 - start) / 48000;
    EXPECT_NEAR(firstColumn(image, rowOf(0, 70), levelColor), stepColumn, 2);

    // Dragging 100 pixels to the left shows later times.
    const QPointF from = middle;
    const QPointF to = middle - QPointF(100, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, global(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, global(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, global(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    send(&press);
    send(&move);
    send(&release);
    const double shift = 100 / plot.width() * 48000;
    EXPECT_NEAR(widget.timeRangeStart(), start + shift, 1);
    EXPECT_NEAR(widget.timeRangeEnd(), start + 48000 + shift, 1);
    EXPECT_FALSE(widget.isRealTime());
    image = screenshot();
    EXPECT_NEAR(firstColumn(image, rowOf(0, 70), levelColor), stepColumn - 100, 2);
}

TEST_F(TrendWidgetTest, TheCursorLineShowsEachCurvesValueAtThePointedTime)
{
    fill(0, 0, minute, 50);
    fill(1, 0, 30000, 2.5);
    fill(1, 30100, minute, 7.5);
    const QRectF plot = layout().plotRect();
    const QPointF at(std::floor(columnOfTime(t0 + 40000)), std::floor(plot.bottom()) - 20);
    QMouseEvent move(QEvent::MouseMove, at, global(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(&move);
    EXPECT_NEAR(widget.cursorTime(), t0 + 40000, minute / plot.width());
    const QVector<double> values = widget.valuesAt(widget.cursorTime());
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.at(0), 50.0);
    EXPECT_EQ(values.at(1), 7.5);
    const QImage image = screenshot();
    const int x = int(std::floor(at.x()));
    EXPECT_EQ(image.pixelColor(x, int(plot.bottom()) - 10), cursorColor);
    EXPECT_EQ(image.pixelColor(x, int(rowOf(0, 30))), cursorColor);
    EXPECT_NE(image.pixelColor(x + 3, int(plot.bottom()) - 10), cursorColor);

    QEvent leave(QEvent::Leave);
    send(&leave);
    EXPECT_TRUE(std::isnan(widget.cursorTime()));
    EXPECT_NE(screenshot().pixelColor(x, int(plot.bottom()) - 10), cursorColor);
}

TEST_F(TrendWidgetTest, AppendsAtAnyRateDrawAtMostTheFrameRate)
{
    widget.setRealTime(true);
    widget.setFrameRate(10);
    QTest::qWait(150);
    PaintCounter counter;
    widget.installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    int appended = 0;
    double t = t0;
    while (clock.elapsed() < 600) {
        for (int i = 0; i < 100; ++i, t += 1)
            appended += widget.appendPoint(0, t, std::fmod(t, 100)) ? 1 : 0;
        QCoreApplication::processEvents();
    }
    QTest::qWait(150); // the frame asked for by the last appends
    const qint64 elapsed = clock.elapsed();
    widget.removeEventFilter(&counter);
    EXPECT_GT(appended, 1000);
    EXPECT_GE(counter.paints, 1);
    // One frame at most per tenth of a second, the first one at once.
    EXPECT_LE(counter.paints, elapsed / 100 + 1);
    EXPECT_EQ(widget.timeRangeEnd(), t - 1);
}

} // namespace
