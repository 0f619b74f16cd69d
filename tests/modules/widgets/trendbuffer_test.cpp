// The live trend's point buffers: bounded, in time order, replaced by a history, and read
// back at a time as the cursor line reads them.
#include "widgets/mtrendwidget.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class TrendBufferTest : public ::testing::Test
{
protected:
    TrendBufferTest()
    {
        widget.group().AddCurve();
        widget.group().AddCurve();
        widget.updateFromGroup();
    }

    static QVector<QPointF> ramp(double from, int count)
    {
        QVector<QPointF> points;
        for (int i = 0; i < count; ++i)
            points.append({from + 1000.0 * i, double(i)});
        return points;
    }

    MTrendWidget widget;
};

TEST_F(TrendBufferTest, KeepsTheNewestPointsUpToItsCapacity)
{
    widget.setCapacity(5);
    EXPECT_EQ(widget.appendPoints(0, ramp(0, 8)), 8);
    EXPECT_EQ(widget.pointCount(0), 5);
    EXPECT_EQ(widget.pointCount(1), 0);
    // The oldest kept point is the fourth appended (value 3).
    EXPECT_TRUE(std::isnan(widget.valuesAt(2500).at(0)));
    EXPECT_EQ(widget.valuesAt(3000).at(0), 3.0);
    // Many more appends than the capacity, one at a time.
    for (int i = 8; i < 100; ++i)
        ASSERT_TRUE(widget.appendPoint(0, 1000.0 * i, i));
    EXPECT_EQ(widget.pointCount(0), 5);
    EXPECT_EQ(widget.valuesAt(1e9).at(0), 99.0);
    EXPECT_EQ(widget.valuesAt(95000).at(0), 95.0);
    // A smaller capacity drops the oldest at once.
    widget.setCapacity(2);
    EXPECT_EQ(widget.pointCount(0), 2);
    EXPECT_TRUE(std::isnan(widget.valuesAt(97500).at(0)));
}

TEST_F(TrendBufferTest, DropsPointsOutOfTimeOrderAndTimesThatAreNoNumbers)
{
    const QVector<QPointF> points{{1000, 1}, {3000, 3},   {2000, 2}, {3000, 4},
                                  {NAN, 5},  {4000, NAN}, {5000, 6}};
    EXPECT_EQ(widget.appendPoints(0, points), 5);
    EXPECT_FALSE(widget.appendPoint(0, 4500, 1));
    EXPECT_FALSE(widget.appendPoint(2, 9000, 1));
    EXPECT_EQ(widget.appendPoints(-1, points), 0);
    const QVector<double> at3 = widget.valuesAt(3500);
    ASSERT_EQ(at3.size(), 2);
    EXPECT_EQ(at3.at(0), 4.0); // the later of two points at one time
    EXPECT_TRUE(std::isnan(at3.at(1)));
    EXPECT_TRUE(std::isnan(widget.valuesAt(4200).at(0))); // a break in the line
    EXPECT_EQ(widget.valuesAt(5000).at(0), 6.0);
}

// Times that no time axis shows (infinite, or beyond 2^53 ms, about 285,000 years, from the
// epoch) would leave the shown range, and the time axis that it is converted to, undefined.
TEST_F(TrendBufferTest, TimesBeyondTheFarthestTimeAreDroppedAndNeverShown)
{
    const double farthest = 9007199254740992.0; // 2^53
    const QVector<QPointF> points{
        {-INFINITY, 1}, {-farthest - 1024, 2}, {-farthest, 3}, {5000, 4},
        {1e300, 5},     {INFINITY, 6},         {farthest, 7},  {farthest + 2048, 8}};
    EXPECT_EQ(widget.appendPoints(0, points), 3);
    EXPECT_EQ(widget.setPoints(1, points), 3);
    EXPECT_EQ(widget.pointCount(0), 3);
    EXPECT_EQ(widget.valuesAt(1e300).at(0), 7.0);
    EXPECT_EQ(widget.valuesAt(-farthest).at(1), 3.0);
    EXPECT_TRUE(std::isnan(widget.valuesAt(-farthest - 2).at(1)));
    ASSERT_TRUE(widget.isRealTime());
    EXPECT_EQ(widget.timeRangeEnd(), farthest);

    // A range that is not finite is ignored; one beyond the farthest time is moved within it.
    const double start = widget.timeRangeStart();
    const double end = widget.timeRangeEnd();
    const double ranges[][2] = {{-INFINITY, INFINITY}, {0, INFINITY}, {NAN, 0}, {INFINITY, 0}};
    for (const auto &r : ranges) {
        widget.setTimeRange(r[0], r[1]);
        EXPECT_EQ(widget.timeRangeStart(), start) << r[0] << " to " << r[1];
        EXPECT_EQ(widget.timeRangeEnd(), end) << r[0] << " to " << r[1];
    }
    // The group's time axis shows the range.
    const MTimeAxis &axis = widget.group().timeAxis();
    widget.setTimeRange(1e300, 1e301);
    EXPECT_EQ(widget.timeRangeEnd(), farthest);
    EXPECT_EQ(widget.timeRangeEnd() - widget.timeRangeStart(), 1e12);
    EXPECT_EQ(axis.maxTime.toMSecsSinceEpoch(), qint64(farthest));
    widget.setTimeRange(-1e301, -1e300);
    EXPECT_EQ(widget.timeRangeStart(), -farthest);
    EXPECT_EQ(widget.timeRangeEnd(), -farthest + 1e12);
    EXPECT_EQ(axis.minTime.toMSecsSinceEpoch(), qint64(-farthest));
    EXPECT_EQ(axis.maxTime.toMSecsSinceEpoch(), qint64(-farthest + 1e12));
    widget.resize(400, 300);
    EXPECT_EQ(widget.grab().size(), QSize(400, 300));
}

TEST_F(TrendBufferTest, AHistoryReplacesTheBufferAndTheRangeFollowsTheNewestPoint)
{
    widget.appendPoints(1, ramp(50000, 3));
    EXPECT_EQ(widget.setPoints(1, ramp(0, 4)), 4);
    EXPECT_EQ(widget.pointCount(1), 4);
    EXPECT_EQ(widget.valuesAt(60000).at(1), 3.0);
    // Real-time mode: the range keeps its length and ends at the newest point of any curve.
    ASSERT_TRUE(widget.isRealTime());
    const double length = widget.timeRangeEnd() - widget.timeRangeStart();
    EXPECT_EQ(widget.timeRangeEnd(), 3000.0);
    widget.appendPoint(0, 7000, 1);
    EXPECT_EQ(widget.timeRangeEnd(), 7000.0);
    EXPECT_EQ(widget.timeRangeEnd() - widget.timeRangeStart(), length);
    // setTimeRange leaves real-time mode; a range that is too short is widened.
    QSignalSpy modes(&widget, &MTrendWidget::realTimeChanged);
    widget.setTimeRange(2000, 2100);
    EXPECT_FALSE(widget.isRealTime());
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(widget.timeRangeStart(), 2050.0 - MTrendWidget::shortestRange / 2);
    EXPECT_EQ(widget.timeRangeEnd(), 2050.0 + MTrendWidget::shortestRange / 2);
    widget.appendPoint(0, 9000, 1);
    EXPECT_EQ(widget.timeRangeEnd(), 2550.0);
    // The group's time axis shows the range.
    EXPECT_EQ(widget.group().timeAxis().minTime.toMSecsSinceEpoch(), 1550);
    EXPECT_FALSE(widget.group().timeAxis().realTimeMode);
    widget.clearPoints();
    EXPECT_EQ(widget.pointCount(0), 0);
    EXPECT_EQ(widget.pointCount(1), 0);
}

// One change to the buffers: a history for a curve, an appended point, all points cleared, or
// the last curve taken from the group.
struct BufferStep
{
    enum Kind
    {
        History,
        Append,
        Clear,
        DropLastCurve
    } kind;
    int curve = 0;
    double from = 0; // the first time of a history (a point a second), or the appended time
    int count = 0;   // the points of a history
};

struct NewestCase
{
    const char *what;
    std::vector<BufferStep> steps;
    double end; // the shown range's end afterwards, in real-time mode
};

// In real-time mode the range ends at the newest point of all curves, however the newest
// came and went: a curve's history replaced by an older one, a curve dropped, points cleared.
TEST(TrendNewestTest, TheRangeEndsAtTheNewestPointOfAllCurves)
{
    using S = BufferStep;
    const NewestCase cases[] = {
        {"histories",
         {{S::History, 0, 0, 5}, {S::History, 1, 2000, 5}, {S::History, 2, 0, 2}},
         6000},
        {"the newest curve's history replaced by an older one",
         {{S::History, 0, 0, 5}, {S::History, 1, 9000, 5}, {S::History, 1, 0, 2}},
         4000},
        {"the newest curve's history replaced by none",
         {{S::History, 0, 0, 5}, {S::History, 1, 9000, 5}, {S::History, 1, 0, 0}},
         4000},
        {"another curve's history replaced by an older one",
         {{S::History, 0, 0, 5}, {S::History, 1, 9000, 5}, {S::History, 0, 0, 2}},
         13000},
        {"two curves end together, one goes back",
         {{S::History, 0, 0, 5}, {S::History, 1, 0, 5}, {S::History, 0, 0, 1}},
         4000},
        {"an append on another curve", {{S::History, 0, 0, 5}, {S::Append, 2, 20000}}, 20000},
        {"an older append on another curve", {{S::History, 0, 0, 5}, {S::Append, 2, 1000}}, 4000},
        {"the curve with the newest point dropped",
         {{S::History, 0, 0, 5}, {S::History, 2, 9000, 5}, {S::DropLastCurve}},
         4000},
        {"points cleared, then one appended",
         {{S::History, 0, 50000, 5}, {S::Clear}, {S::Append, 1, 7000}},
         7000},
    };
    for (const NewestCase &c : cases) {
        SCOPED_TRACE(c.what);
        MTrendWidget widget;
        for (int i = 0; i < 3; ++i)
            widget.group().AddCurve();
        widget.updateFromGroup();
        for (const BufferStep &step : c.steps) {
            QVector<QPointF> history;
            for (int i = 0; i < step.count; ++i)
                history.append({step.from + 1000.0 * i, double(i)});
            switch (step.kind) {
            case S::History:
                EXPECT_EQ(widget.setPoints(step.curve, history), step.count);
                break;
            case S::Append:
                EXPECT_TRUE(widget.appendPoint(step.curve, step.from, 1));
                break;
            case S::Clear:
                widget.clearPoints();
                break;
            case S::DropLastCurve:
                delete widget.group().curveList.takeLast();
                widget.updateFromGroup();
                break;
            }
        }
        ASSERT_TRUE(widget.isRealTime());
        EXPECT_EQ(widget.timeRangeEnd(), c.end);
    }
}

} // namespace
