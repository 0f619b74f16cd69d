// The thinning of a curve's points to a few per pixel column: what it keeps of each column and
// where, where it breaks the line, and how much it keeps of many points. Each case runs through
// both forms, the one for points of any order and placement and the fast one for points in time
// order placed linearly, which must keep the same points.
#include "widgets/trendthinning_p.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

using kelvora::widgets::columnRanges;
using kelvora::widgets::LinearPlace;
using kelvora::widgets::ThinnedCurve;
using kelvora::widgets::thinnedPoints;

// Points by their coordinates in the messages of failed checks.
void PrintTo(const QPointF &p, std::ostream *os);
void PrintTo(const QPointF &p, std::ostream *os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
constexpr int roomyBudget = 1 << 20;

// Points given on their pixels (x the column, y the row), placed where they are.
ThinnedCurve thinnedAsPlaced(const QVector<QPointF> &pixels, int budget)
{
    return thinnedPoints(
        pixels,
        [](const QPointF &pt, QPointF &at) {
            at = pt;
            return true;
        },
        budget);
}

// The same pixels as a live curve gives them: times in milliseconds since the epoch, a column
// every `msPerColumn` from `startMs` on, and values that a row is the value of. On the exact
// grid, pixels on multiples of 1/1024 land back on themselves exactly; on the rough one, as on
// a picture, they land a rounding error off.
struct LiveGrid
{
    double startMs;
    double msPerColumn;

    LinearPlace place() const { return {-startMs / msPerColumn, 1.0 / msPerColumn, 0.0, 1.0}; }
};
const LiveGrid exactGrid{1099511627776.0, 1024.0}; // from 2^40 ms
const LiveGrid roughGrid{1.7e12 + 0.3, 997.3};

QVector<QPointF> asLivePoints(const QVector<QPointF> &pixels, const LiveGrid &grid = exactGrid)
{
    QVector<QPointF> points;
    for (const QPointF &p : pixels)
        points.append({grid.startMs + p.x() * grid.msPerColumn, p.y()});
    return points;
}

// The pixels of the live points, as the fast form places them.
QVector<QPointF> placedAsLive(const QVector<QPointF> &pixels, const LiveGrid &grid = exactGrid)
{
    QVector<QPointF> placed;
    const LinearPlace place = grid.place();
    for (const QPointF &p : asLivePoints(pixels, grid))
        placed.append(place(p));
    return placed;
}

ThinnedCurve thinnedAsLive(const QVector<QPointF> &pixels, int budget,
                           const LiveGrid &grid = exactGrid)
{
    const QVector<QPointF> points = asLivePoints(pixels, grid);
    return thinnedPoints(points.constData(), points.constData() + points.size(), grid.place(),
                         budget);
}

using Runs = QVector<QVector<QPointF>>;

// The runs kept, as plain lists of points.
Runs runsOf(const ThinnedCurve &thinned)
{
    Runs runs;
    for (const QPolygonF &run : thinned.runs)
        runs.append(QVector<QPointF>(run.begin(), run.end()));
    return runs;
}

struct ThinningCase
{
    const char *name;
    QVector<QPointF> pixels;
    Runs runs;
    QVector<QPointF> dots;
};

void PrintTo(const ThinningCase &c, std::ostream *os)
{
    *os << c.name;
}

const ThinningCase thinningCases[] = {
    {"Empty", {}, {}, {}},
    {"OnePointIsADot", {{2.5, 7}}, {}, {{2.5, 7}}},
    {"TwoPointsOfAColumnAreARun", {{0.25, 5}, {0.75, 6}}, {{{0.25, 5}, {0.75, 6}}}, {}},
    {"ColumnKeepsFirstLowestHighestLastAtTheirPlaces",
     {{0.125, 5}, {0.25, 1}, {0.375, 9}, {0.5, 4}, {0.625, 6}},
     {{{0.125, 5}, {0.25, 1}, {0.375, 9}, {0.625, 6}}},
     {}},
    {"HighestBeforeLowestKeepsTheirOrder",
     {{0.125, 5}, {0.25, 9}, {0.375, 8}, {0.5, 1}, {0.625, 6}},
     {{{0.125, 5}, {0.25, 9}, {0.5, 1}, {0.625, 6}}},
     {}},
    {"FirstThatIsLowestAndLastThatIsHighestAreKeptOnce",
     {{0.125, 1}, {0.25, 5}, {0.375, 3}, {0.5, 9}},
     {{{0.125, 1}, {0.5, 9}}},
     {}},
    {"EqualRowsKeepTheFirstAndTheLast",
     {{0.125, 4}, {0.25, 4}, {0.375, 4}, {0.5, 4}},
     {{{0.125, 4}, {0.5, 4}}},
     {}},
    {"EachColumnIsThinnedOnItsOwn",
     {{0.125, 5}, {0.25, 3}, {0.375, 1}, {0.5, 2}, {0.75, 5}, {1.25, 5}, {1.5, 9}, {1.75, 5}},
     {{{0.125, 5}, {0.375, 1}, {0.75, 5}, {1.25, 5}, {1.5, 9}, {1.75, 5}}},
     {}},
    {"APointOnAColumnsLeftEdgeIsOfThatColumn",
     {{0.5, 5}, {0.75, 2}, {1.0, 9}, {1.25, 7}, {1.5, 3}, {1.75, 8}},
     {{{0.5, 5}, {0.75, 2}, {1.0, 9}, {1.5, 3}, {1.75, 8}}},
     {}},
    {"ColumnsLeftOfZeroAreColumnsOfTheirOwn",
     {{-0.75, 5}, {-0.5, 1}, {-0.25, 3}, {0.25, 9}, {0.5, 2}, {0.75, 4}},
     {{{-0.75, 5}, {-0.5, 1}, {-0.25, 3}, {0.25, 9}, {0.5, 2}, {0.75, 4}}},
     {}},
    {"ColumnsFarBeyondThePictureAreColumnsToo",
     {{-4096.5, 5},
      {-4096.25, 1},
      {-4096.125, 3},
      {4096.25, 9},
      {4096.5, 2},
      {4096.75, 4},
      {4096.875, 7}},
     {{{-4096.5, 5}, {-4096.25, 1}, {-4096.125, 3}, {4096.25, 9}, {4096.5, 2}, {4096.875, 7}}},
     {}},
    {"AnInvalidPointBreaksTheLine",
     {{0.25, 5}, {0.5, 6}, {0.625, nan}, {0.75, 7}, {1.25, 8}},
     {{{0.25, 5}, {0.5, 6}}, {{0.75, 7}, {1.25, 8}}},
     {}},
    {"AnInvalidPointBreaksAColumnInTwo",
     {{0.125, 5}, {0.25, 1}, {0.375, 9}, {0.5, nan}, {0.625, 2}, {0.75, 8}, {0.875, 4}},
     {{{0.125, 5}, {0.25, 1}, {0.375, 9}}, {{0.625, 2}, {0.75, 8}, {0.875, 4}}},
     {}},
    {"AnInfiniteValueBreaksTheLine",
     {{0.25, 1}, {0.5, inf}, {0.75, 2}, {1.0, 3}, {1.25, -inf}},
     {{{0.75, 2}, {1.0, 3}}},
     {{0.25, 1}}},
    {"ALoneValidPointBetweenInvalidOnesIsADot",
     {{0.25, nan}, {2.5, 3}, {2.75, nan}, {4.25, 5}, {4.5, 6}},
     {{{4.25, 5}, {4.5, 6}}},
     {{2.5, 3}}},
    {"DotsOnOnePixelAreKeptOnce",
     {{2.25, 3.25}, {2.5, nan}, {2.75, 3.5}, {3.0, nan}, {3.25, 3.5}, {3.5, nan}, {3.75, 3.75}},
     {},
     {{2.25, 3.25}, {3.25, 3.5}}},
    {"OnlyInvalidPoints", {{0.25, nan}, {1.25, nan}, {2.25, inf}}, {}, {}},
};

class Thinning : public ::testing::TestWithParam<ThinningCase>
{
};

TEST_P(Thinning, KeepsThePointsThatShowTheColumn)
{
    const ThinningCase &c = GetParam();
    const ThinnedCurve placed = thinnedAsPlaced(c.pixels, roomyBudget);
    EXPECT_FALSE(placed.gaveUp());
    EXPECT_EQ(runsOf(placed), c.runs);
    EXPECT_EQ(placed.dots, c.dots);
}

TEST_P(Thinning, TheFastFormKeepsTheSame)
{
    const ThinningCase &c = GetParam();
    const ThinnedCurve live = thinnedAsLive(c.pixels, roomyBudget);
    EXPECT_FALSE(live.gaveUp());
    EXPECT_EQ(runsOf(live), c.runs);
    EXPECT_EQ(live.dots, c.dots);
}

INSTANTIATE_TEST_SUITE_P(Cases, Thinning, ::testing::ValuesIn(thinningCases),
                         [](const ::testing::TestParamInfo<ThinningCase> &info) {
                             return std::string(info.param.name);
                         });

// Many points: a curve of `count` points, `perColumn` to a pixel column, noisy, with spikes and
// with stretches of invalid points, in time order. The live form is checked against the pixels
// that it places the points on: off the grid of binary fractions, some land a rounding error
// beyond their column's edge.
struct ManyPointsCase
{
    const char *name;
    int count;
    double perColumn;
    int gapEvery;   // a stretch of invalid points every that many points; 0 for none
    int spikeEvery; // a spike every that many points

    int columns() const { return int(std::ceil(count / perColumn)); }
};

void PrintTo(const ManyPointsCase &c, std::ostream *os)
{
    *os << c.name;
}

QVector<QPointF> manyPixels(const ManyPointsCase &c)
{
    QVector<QPointF> pixels;
    pixels.reserve(c.count);
    for (int i = 0; i < c.count; ++i) {
        const double x = double(i) / c.perColumn;
        double y = 100.0 + double((qint64(i) * 7919) % 61);
        if (i % c.spikeEvery == c.spikeEvery / 2)
            y = i % 2 ? 0.0 : 500.0;
        if (c.gapEvery > 0 && i % c.gapEvery < c.gapEvery / 50 + 1)
            y = nan;
        pixels.append({x, y});
    }
    return pixels;
}

// What a column of a run must show: its first, lowest, highest and last point.
struct ColumnShown
{
    double column;
    QPointF first, lowest, highest, last;
};

// The columns of each run of valid points, as every point of them gives them.
QVector<QVector<ColumnShown>> columnsOfRuns(const QVector<QPointF> &pixels)
{
    QVector<QVector<ColumnShown>> runs(1);
    for (const QPointF &p : pixels) {
        if (!std::isfinite(p.y())) {
            if (!runs.last().isEmpty())
                runs.append(QVector<ColumnShown>());
            continue;
        }
        QVector<ColumnShown> &run = runs.last();
        const double column = std::floor(p.x());
        if (run.isEmpty() || run.last().column != column) {
            run.append({column, p, p, p, p});
            continue;
        }
        ColumnShown &c = run.last();
        if (p.y() < c.lowest.y())
            c.lowest = p;
        if (p.y() > c.highest.y())
            c.highest = p;
        c.last = p;
    }
    if (runs.last().isEmpty())
        runs.removeLast();
    return runs;
}

class ManyPoints : public ::testing::TestWithParam<ManyPointsCase>
{
};

TEST_P(ManyPoints, EachColumnOfEachRunShowsItsExtremesAtTheirPlaces)
{
    const ManyPointsCase &c = GetParam();
    const QVector<QPointF> pixels = manyPixels(c);
    const LiveGrid *grids[] = {nullptr, &exactGrid, &roughGrid};
    for (const LiveGrid *grid : grids) {
        SCOPED_TRACE(!grid ? "placed form" : grid == &exactGrid ? "fast form" : "fast form, rough");
        const QVector<QVector<ColumnShown>> expected =
            columnsOfRuns(grid ? placedAsLive(pixels, *grid) : pixels);
        const ThinnedCurve thinned = grid ? thinnedAsLive(pixels, 8 * c.columns(), *grid)
                                          : thinnedAsPlaced(pixels, 8 * c.columns());
        ASSERT_FALSE(thinned.gaveUp());
        QVector<QVector<ColumnShown>> shown;
        for (const QPolygonF &run : thinned.runs)
            shown += columnsOfRuns(run);
        for (const QPointF &dot : thinned.dots)
            shown.append(
                QVector<ColumnShown>{ColumnShown{std::floor(dot.x()), dot, dot, dot, dot}});
        std::sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
            return a.first().first.x() < b.first().first.x();
        });
        ASSERT_EQ(shown.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(shown.at(r).size(), expected.at(r).size()) << "run " << r;
            for (int k = 0; k < expected.at(r).size(); ++k) {
                const ColumnShown &want = expected.at(r).at(k);
                const ColumnShown &got = shown.at(r).at(k);
                SCOPED_TRACE(testing::Message() << "run " << r << ", column " << want.column);
                EXPECT_EQ(got.first, want.first);
                EXPECT_EQ(got.lowest, want.lowest);
                EXPECT_EQ(got.highest, want.highest);
                EXPECT_EQ(got.last, want.last);
            }
        }
    }
}

TEST_P(ManyPoints, KeepsAtMostFourPointsPerColumnAndRunInTimeOrder)
{
    const ManyPointsCase &c = GetParam();
    const QVector<QPointF> pixels = manyPixels(c);
    const QVector<QPointF> placed = placedAsLive(pixels, roughGrid);
    qsizetype runColumns = 0;
    for (const QVector<ColumnShown> &run : columnsOfRuns(placed))
        runColumns += run.size();
    const ThinnedCurve thinned = thinnedAsLive(pixels, 8 * c.columns(), roughGrid);
    ASSERT_FALSE(thinned.gaveUp());
    qsizetype kept = thinned.dots.size();
    double previous = -inf;
    for (const QPolygonF &run : thinned.runs) {
        kept += run.size();
        for (const QPointF &p : run) {
            EXPECT_GT(p.x(), previous);
            previous = p.x();
        }
    }
    EXPECT_LE(kept, 4 * runColumns);
    EXPECT_LE(kept, 4 * qsizetype(c.columns()) + 4 * thinned.runs.size());
    // The first and the last valid point are kept.
    const auto valid = [](const QPointF &p) { return std::isfinite(p.y()); };
    ASSERT_FALSE(thinned.runs.isEmpty());
    EXPECT_EQ(thinned.runs.first().first(), *std::find_if(placed.begin(), placed.end(), valid));
    EXPECT_EQ(thinned.runs.last().last(), *std::find_if(placed.rbegin(), placed.rend(), valid));
}

const ManyPointsCase manyPointsCases[] = {
    {"AMillionPointsInAThousandColumns", 1000000, 1024, 0, 997},
    {"AMillionPointsWithGaps", 1000000, 1024, 50021, 997},
    {"FewerPointsThanColumns", 700, 0.5, 0, 13},
    {"ShortRunsAmongGaps", 20000, 16, 400, 7},
    {"PointsOffTheGridOfBinaryFractions", 1000000, 1000, 0, 997},
    {"FewPointsOffTheGrid", 100000, 3.7, 0, 11},
};

INSTANTIATE_TEST_SUITE_P(Cases, ManyPoints, ::testing::ValuesIn(manyPointsCases),
                         [](const ::testing::TestParamInfo<ManyPointsCase> &info) {
                             return std::string(info.param.name);
                         });

// Points out of time order keep more than four a column; past the budget the thinning keeps
// nothing, and stops.
TEST(ThinningBudget, PastTheBudgetNothingIsKept)
{
    const struct
    {
        int points;
        int budget;
        bool gaveUp;
    } cases[] = {{8, 8, false}, {9, 8, true}, {1000000, 80, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        QVector<QPointF> pixels;
        for (int i = 0; i < c.points; ++i)
            pixels.append({double(i % 2 ? 5 + i % 3 : i % 4), double(i % 7)});
        const ThinnedCurve thinned = thinnedAsPlaced(pixels, c.budget);
        EXPECT_EQ(thinned.gaveUp(), c.gaveUp);
        if (c.gaveUp) {
            EXPECT_TRUE(thinned.runs.isEmpty());
            EXPECT_TRUE(thinned.dots.isEmpty());
        } else {
            ASSERT_EQ(thinned.runs.size(), 1);
            EXPECT_EQ(thinned.runs.first().size(), c.points);
        }
    }
}

// A placement that is not linear in the time (an empty time range, an empty scale) places each
// point on its own: points that land on no finite coordinates are not kept.
TEST(ThinningPlacement, APlacementWithoutFiniteFactorsPlacesEachPoint)
{
    const QVector<QPointF> points = asLivePoints({{0.25, 1}, {0.5, 2}, {1.5, 3}});
    const struct
    {
        LinearPlace place;
        Runs runs;
    } cases[] = {
        {{nan, nan, 0, 1}, {}},
        {{0, 1, nan, nan}, {}},
        {{inf, 1, 0, 1}, {}},
        {{0, 0, 0, 1}, {{{0, 1}, {0, 3}}}}, // every time in column 0
    };
    for (const auto &c : cases) {
        const ThinnedCurve thinned =
            thinnedPoints(points.constData(), points.constData() + points.size(), c.place, 8);
        EXPECT_FALSE(thinned.gaveUp());
        EXPECT_EQ(runsOf(thinned), c.runs);
        EXPECT_TRUE(thinned.dots.isEmpty());
    }
}

// When the thinning gives up, each column of the plot shows the range of its rows.
TEST(ColumnRanges, EachColumnOfThePlotHoldsTheRangeOfItsRows)
{
    const QRectF plot(QPointF(10.5, 20), QPointF(15.5, 60));
    const QVector<QPointF> pixels{{10.25, 30}, {10.75, 25}, {12.5, 40},   {12.25, 45},
                                  {12.75, 10}, {15.75, 50}, {9.75, 35},   {16.0, 35},
                                  {13.5, nan}, {11.5, 90},  {13.25, inf}, {14.0, 33}};
    const auto ranges = columnRanges(
        pixels,
        [](const QPointF &pt, QPointF &at) {
            at = pt;
            return true;
        },
        plot);
    // Columns 10 to 15: the plot's partial first and last columns count.
    ASSERT_EQ(ranges.size(), 6);
    const struct
    {
        int index;
        double low, high; // low > high: no point
    } want[] = {{0, 25, 30}, {1, 60, 60}, {2, 20, 45}, {3, 60, 20}, {4, 33, 33}, {5, 50, 50}};
    for (const auto &w : want) {
        EXPECT_EQ(ranges.at(w.index).first, w.low) << "column " << w.index;
        EXPECT_EQ(ranges.at(w.index).second, w.high) << "column " << w.index;
    }
}

} // namespace
