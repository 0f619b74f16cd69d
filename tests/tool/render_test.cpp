// The trend picture: its size, the limit lines at the rows their values map to, gaps at
// invalid points, text, and a group without curves.
#include "support/samplefiles.h"
#include "widgets/mtrendgroup.h"
#include "widgets/mtrendrender.h"

#include "curve/mbasecurvepoint.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Returns void because the ASSERT macros return from the function they stand in. A fatal failure
// here, when called from SetUp, keeps the test body from running.
void readSample(MTrendGroup &g)
{
    QDomElement e = testsupport::sampleElement(QStringLiteral("trend.xml"));
    ASSERT_FALSE(e.isNull());
    g.ReadXml(&e);
    ASSERT_EQ(g.CurveNum(), 3);
}

// Pixels of exactly `color` in the plot's columns on rows `row` - 1 to `row` + 1, as a share
// of the plot's width.
double shareOnRow(const QImage &image, const QRectF &plot, double row, const QColor &color)
{
    // The row is rounded and searched with one row of tolerance on either side, so a line still
    // counts when its pixels land beside the computed position.
    int hits = 0;
    const int r = int(std::lround(row));
    // Starts one column inside the left edge and stops before the right one, which keeps the
    // plot's border out of the count.
    for (int x = int(plot.left()) + 1; x < int(plot.right()); ++x) {
        for (int y = r - 1; y <= r + 1; ++y) {
            // Comparing rgb() leaves alpha out and demands the exact color, so antialiased blends
            // do not count.
            if (image.pixelColor(x, y).rgb() == color.rgb()) {
                ++hits;
                // A column counts once even if two or three of its rows match; a thick line would
                // otherwise push the share above 1.
                break;
            }
        }
    }
    return double(hits) / plot.width();
}

// Pixels of exactly `color` inside the plot between columns `from` and `to`.
int countInColumns(const QImage &image, const QRectF &plot, double from, double to,
                   const QColor &color)
{
    // Both column bounds are cut to whole pixels and included: from 10.7 to 12.2 examines columns
    // 10, 11 and 12.
    int hits = 0;
    for (int x = int(from); x <= int(to); ++x) {
        for (int y = int(plot.top()) + 1; y < int(plot.bottom()); ++y)
            hits += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return hits;
}

// Googletest builds a new fixture object for each test, so a test may change the group, as by
// clearing its name or moving a scale, without affecting the others.
class RenderSample : public ::testing::Test
{
protected:
    void SetUp() override { readSample(group); }
    MTrendGroup group;
};

} // namespace

TEST_F(RenderSample, ImageHasTheRequestedSize)
{
    for (const QSize size : {QSize(1200, 700), QSize(1000, 560), QSize(300, 200)}) {
        const QImage image = MTrendRender(group, size).toImage();
        EXPECT_EQ(image.size(), size);
        EXPECT_TRUE(MTrendRender(group, size).plotRect().isValid()) << size.width();
    }
}

TEST_F(RenderSample, EnabledLimitLinesLieOnTheRowsOfTheirValuesDisabledOnesAreNotDrawn)
{
    const MTrendRender render(group, QSize(1000, 560));
    const QImage image = render.toImage();
    int enabled = 0;
    for (int i = 0; i < 2; ++i) {
        const MFloatAxis &a = *group.trendCurveAt(i)->valueAxis();
        for (const MLimitLine *l : {&a.ttl, &a.tl, &a.bl, &a.bbl}) {
            const double row = render.rowOf(a, l->value);
            // The row must lie inside the plot, or a disabled line would pass the check below
            // merely for being out of view.
            ASSERT_TRUE(render.plotRect().contains(render.plotRect().center().x(), row));
            const double share = shareOnRow(image, render.plotRect(), row, l->color);
            if (l->enabled) {
                ++enabled;
                // Half the width is enough, since other parts of the picture may cover stretches
                // of the line.
                EXPECT_GT(share, 0.5) << "axis " << i << " line at " << l->value;
            } else {
                EXPECT_LT(share, 0.05) << "axis " << i << " line at " << l->value;
            }
        }
    }
    // Two curves with four lines each give eight cases. Six enabled ones leave two disabled, so
    // this also proves that both branches above ran on the sample.
    EXPECT_EQ(enabled, 6);
}

TEST_F(RenderSample, LimitLinesFollowTheScale)
{
    // The scale is changed before the renderer is built. With 50 to 150, the value 100 is the
    // midpoint and has to map to the plot's center row.
    MFloatAxis &a = *group.trendCurveAt(0)->valueAxis();
    a.minScale = 50.0;
    a.maxScale = 150.0;
    const MTrendRender render(group, QSize(800, 500));
    const QImage image = render.toImage();
    const QRectF plot = render.plotRect();
    EXPECT_DOUBLE_EQ(render.rowOf(a, 100.0), plot.center().y());
    EXPECT_GT(shareOnRow(image, plot, plot.center().y(), a.tl.color), 0.5);
    // The lower line at 20 is below the scale and is not drawn anywhere.
    EXPECT_GT(render.rowOf(a, a.bl.value), plot.bottom());
    // Looks at the three rows just above the bottom edge, where a line clamped into the plot
    // instead of dropped would show.
    EXPECT_LT(shareOnRow(image, plot, plot.bottom() - 2, a.bl.color), 0.05);
}

TEST_F(RenderSample, AnInvalidPointBreaksTheCurve)
{
    const MTrendRender render(group, QSize(1000, 560));
    const QImage image = render.toImage();
    const QRectF plot = render.plotRect();
    const MTrendCurve &steam = *group.trendCurveAt(0);
    ASSERT_FALSE(steam.ValueAt(3)->valid);
    const double before = render.columnOf(steam.ValueAt(1)->x);
    const double invalid = render.columnOf(steam.ValueAt(3)->x);
    // The width of 60 seconds in pixels; subtracting two columns cancels the plot's left offset.
    // The checks below look a quarter of it to either side of a point.
    const double step = render.columnOf(60.0) - render.columnOf(0.0);
    // This positive check gives the zero below its meaning: the curve is visible in its exact
    // color near a valid point, so finding none near the invalid one is a real gap.
    EXPECT_GT(countInColumns(image, plot, before - step / 4, before + step / 4, steam.lineColor),
              0);
    EXPECT_EQ(countInColumns(image, plot, invalid - step / 4, invalid + step / 4, steam.lineColor),
              0);
}

TEST_F(RenderSample, TextIsDrawn)
{
    const QImage named = MTrendRender(group, QSize(600, 400)).toImage();
    // The name is the sole difference between the two pictures, so any difference in pixels comes
    // from drawing it.
    group.name.clear();
    const QImage unnamed = MTrendRender(group, QSize(600, 400)).toImage();
    EXPECT_NE(named, unnamed);
    // The title strip holds more than its background color.
    QImage blank(600, 30, named.format());
    // The blank strip has the picture's own format because QImage treats images of different
    // formats as unequal, which would satisfy the next check without any text.
    blank.fill(named.pixel(0, 0));
    EXPECT_NE(named.copy(0, 0, 600, 30), blank);
}

TEST(Render, GroupWithoutCurvesShowsOnlyItsTimeAxis)
{
    MTrendGroup g;
    readSample(g);
    const QColor axisColor = g.timeAxis().color;
    // The colors are copied before Clear, while the curves can still be read. The test relies on
    // none of them being equal to the time axis color or another color that the empty picture
    // uses.
    QList<QColor> absent;
    for (int i = 0; i < g.CurveNum(); ++i) {
        const MTrendCurve *c = g.trendCurveAt(i);
        absent << c->lineColor;
        // A curve may have no value axis, and then it contributes just its line color.
        if (c->valueAxis())
            absent << c->valueAxis()->color << c->valueAxis()->ttl.color
                   << c->valueAxis()->tl.color;
    }
    g.Clear();
    const MTrendRender render(g, QSize(640, 400));
    const QImage image = render.toImage();
    ASSERT_EQ(image.size(), QSize(640, 400));
    const int bottom = int(std::lround(render.plotRect().bottom()));
    EXPECT_GT(shareOnRow(image, render.plotRect(), bottom, axisColor), 0.9);
    // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 256,000 failures
    // for this 640 by 400 image.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(absent.contains(image.pixelColor(x, y))) << x << "," << y;
    }
}

TEST(Render, FreshGroupAndDegenerateSettingsGiveAValidImage)
{
    MTrendGroup g;
    auto *c = static_cast<MTrendCurve *>(g.AddCurve());
    c->setValueAxis(std::make_unique<MFloatAxis>(c));
    // Equal limits leave the value scale with no range to divide by, so rowOf is expected to give
    // NaN below. The fresh group's time axis, whose times are not set here, does the same for
    // columnOf.
    c->valueAxis()->maxScale = c->valueAxis()->minScale;
    // About a billion divisions: drawing them one at a time would keep the test from finishing in
    // reasonable time. The point size below is equally extreme.
    c->valueAxis()->gapNum = 1 << 30;
    c->valueAxis()->ttl.enabled = true;
    c->pointSize = 1 << 30;
    c->pointStyle = MTrendRender::Circle;
    auto *p = new MBaseCurvePoint;
    p->y = std::nan("");
    c->AddValue(p);
    const MTrendRender render(g, QSize(400, 300));
    EXPECT_TRUE(std::isnan(render.columnOf(0.0)));
    EXPECT_TRUE(std::isnan(render.rowOf(*c->valueAxis(), 1.0)));
    EXPECT_EQ(render.toImage().size(), QSize(400, 300));
}

namespace {

// A curve of `points` values over the sample's time range: a slow wave with noise, spikes
// of single points, a stretch of invalid points with one valid point inside it.
struct DenseTrend
{
    // 4000 points over 3600 seconds lie 0.9 s apart. The gap is half open, points 2000 to 2079 or
    // 1800 s up to 1872 s, and the lone valid point sits in its middle at 1836 s.
    static constexpr int points = 4000;
    static constexpr int gapFrom = 2000;
    static constexpr int gapTo = 2080;
    static constexpr int lonePoint = 2040;

    // Gives ten spikes, at points 200, 597, 994 and so on to 3773. Neighbors are about 357 s
    // apart, and none falls into the gap.
    static bool isSpike(int i) { return i % 397 == 200; }

    explicit DenseTrend(bool withPoints)
    {
        group.timeAxis().minTime = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        group.timeAxis().maxTime = group.timeAxis().minTime.addSecs(3600);
        curve = static_cast<MTrendCurve *>(group.AddCurve());
        curve->lineColor = QColor(0x10, 0x40, 0xc0);
        curve->setValueAxis(std::make_unique<MFloatAxis>(curve));
        // The time axis, line color and value axis are set up by now, so a trend without points
        // has the same geometry and can serve as the background of the full one.
        if (!withPoints)
            return;
        for (int i = 0; i < points; ++i) {
            auto *p = new MBaseCurvePoint;
            p->x = 3600.0 * i / points;
            // Ordinary values stay between 30 and 62: the wave spans 30 to 50 and the remainder
            // adds 0 to 12. Nothing but a spike comes near 97.
            p->y = isSpike(i) ? 97.0 : 40.0 + 10.0 * std::sin(i / 150.0) + (i * 7919 % 13);
            p->valid = i < gapFrom || i >= gapTo || i == lonePoint;
            curve->AddValue(p);
        }
    }

    MTrendGroup group;
    MTrendCurve *curve;
};

// The picture of every point of the curve drawn as it stands: each run as one polyline,
// a lone valid point as a dot, on the picture of the same group without points.
QImage everyPointDrawn(const DenseTrend &full, const QSize &size)
{
    // The bare group supplies both the background and the mapping to pixels; this fits the full
    // curve because both trends are built with the same axes.
    DenseTrend bare(false);
    const MTrendRender render(bare.group, size);
    QImage image = render.toImage();
    QPainter p(&image);
    p.setClipRect(render.plotRect());
    p.setRenderHint(QPainter::Antialiasing);
    // Pen and dot size have to agree with what the renderer draws, as the comparison tolerates an
    // offset of just one pixel.
    p.setPen(QPen(full.curve->lineColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(full.curve->lineColor);
    QPolygonF run;
    const auto flush = [&] {
        // A single point has no segment for a polyline, hence the dot. An empty run draws nothing,
        // so a series of invalid points may flush repeatedly. The runs here are points 0 to 1999,
        // point 2040 alone, and 2080 to 3999.
        if (run.size() == 1)
            p.drawEllipse(run.first(), 2.0, 2.0);
        if (run.size() > 1)
            p.drawPolyline(run);
        run.clear();
    };
    const MFloatAxis &axis = *full.curve->valueAxis();
    for (const MBaseCurvePoint *pt : full.curve->valueList) {
        if (pt->valid)
            run.append(QPointF(render.columnOf(pt->x), render.rowOf(axis, pt->y)));
        else
            flush();
    }
    // The last run is ended by the end of the list, not by an invalid point; without this call
    // points 2080 to 3999 would be missing.
    flush();
    return image;
}

// Pixels that differ clearly from the picture without the curve.
QVector<QPoint> inkOf(const QImage &image, const QImage &background, const QRectF &plot)
{
    QVector<QPoint> ink;
    for (int y = int(plot.top()) + 1; y < int(plot.bottom()); ++y) {
        for (int x = int(plot.left()) + 1; x < int(plot.right()); ++x) {
            const QColor a = image.pixelColor(x, y);
            const QColor b = background.pixelColor(x, y);
            // The sum of the channel differences can reach 765. The line color on white gives 239
            // + 191 + 63 = 493, so a blended pixel counts from roughly a third of full coverage.
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) >
                160)
                ink.append(QPoint(x, y));
        }
    }
    return ink;
}

// The points of `ink` with no pixel of `other` within one pixel.
int strayPixels(const QVector<QPoint> &ink, const QImage &other, const QImage &background)
{
    int stray = 0;
    for (const QPoint &at : ink) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy) {
            for (int dx = -1; dx <= 1 && !near; ++dx) {
                const QPoint n = at + QPoint(dx, dy);
                // Any difference from the background is enough here, while the ink itself had to
                // pass a high threshold. Faint antialiased edges can therefore confirm a pixel but
                // are never reported as stray.
                near = other.pixelColor(n) != background.pixelColor(n);
            }
        }
        stray += near ? 0 : 1;
    }
    return stray;
}

} // namespace

TEST(RenderDense, ThinnedPictureAgreesWithEveryPointDrawn)
{
    const QSize size(1000, 560);
    const DenseTrend trend(true);
    const MTrendRender render(trend.group, size);
    const QRectF plot = render.plotRect();
    ASSERT_GT(DenseTrend::points, 4 * plot.width()) << "more points than pixel columns";
    const QImage thinned = render.toImage();
    const QImage full = everyPointDrawn(trend, size);
    // The temporary trend lives until the end of the full expression, so its group still exists
    // while toImage runs.
    const QImage background = MTrendRender(DenseTrend(false).group, size).toImage();
    const QVector<QPoint> thinnedInk = inkOf(thinned, background, plot);
    const QVector<QPoint> fullInk = inkOf(full, background, plot);
    // With no ink, both stray counts below would be zero and prove nothing.
    ASSERT_GT(fullInk.size(), 1000);
    EXPECT_EQ(strayPixels(thinnedInk, full, background), 0) << "drawn where no point is";
    EXPECT_EQ(strayPixels(fullInk, thinned, background), 0) << "a point left out";

    // Each spike reaches its row, in both pictures, and only there.
    const int spikeRow = int(std::lround(render.rowOf(*trend.curve->valueAxis(), 97.0)));
    for (int i = 0; i < DenseTrend::points; ++i) {
        if (!DenseTrend::isSpike(i) || (i >= DenseTrend::gapFrom && i < DenseTrend::gapTo))
            continue;
        // Truncated, not rounded: a position of 12.7 lies within pixel column 12.
        const int x = int(render.columnOf(3600.0 * i / DenseTrend::points));
        for (const QImage *picture : {&thinned, &full}) {
            EXPECT_NE(picture->pixelColor(x, spikeRow), background.pixelColor(x, spikeRow))
                << "spike at point " << i;
            // Six columns to the right is more than 21 s later, well clear of this spike and far
            // short of the next one, so the row must show plain background.
            EXPECT_EQ(picture->pixelColor(x + 6, spikeRow), background.pixelColor(x + 6, spikeRow))
                << "spike at point " << i;
        }
    }
    // The stretch of invalid points is a gap but for the dot of the lone valid point.
    const double gapStart = render.columnOf(3600.0 * (DenseTrend::gapFrom + 20) / 4000);
    const double lone = render.columnOf(3600.0 * DenseTrend::lonePoint / 4000);
    // The window opens at point 2020, 18 s after the gap begins, to avoid the end of the preceding
    // line, and stops 4 pixels before the lone point to avoid its dot.
    EXPECT_EQ(countInColumns(thinned, plot, gapStart, lone - 4, trend.curve->lineColor), 0);
    EXPECT_GT(countInColumns(thinned, plot, lone - 1, lone + 1, trend.curve->lineColor), 0);
}

TEST(RenderDense, AMillionPointsKeepTheirSpikes)
{
    MTrendGroup g;
    g.timeAxis().minTime = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
    g.timeAxis().maxTime = g.timeAxis().minTime.addSecs(3600);
    auto *c = static_cast<MTrendCurve *>(g.AddCurve());
    c->setValueAxis(std::make_unique<MFloatAxis>(c));
    c->pointStyle = MTrendRender::Circle;
    constexpr int points = 1000000;
    for (int i = 0; i < points; ++i) {
        auto *p = new MBaseCurvePoint;
        p->x = 3600.0 * i / points;
        // The product reaches about 7.9 billion and would overflow int, hence qint64. Ordinary
        // values run from 30 to 52; the one spike is point 333333, at 1199.9988 s, which is why
        // column and row are probed at 1200 s.
        p->y = i == points / 3 ? 95.0 : 30.0 + double(qint64(i) * 7919 % 23);
        c->AddValue(p);
    }
    const MTrendRender render(g, QSize(1000, 560));
    const QImage image = render.toImage();
    const int x = int(render.columnOf(1200.0));
    const int row = int(std::lround(render.rowOf(*c->valueAxis(), 95.0)));
    EXPECT_EQ(image.pixelColor(x, row), c->lineColor);
    // Twenty columns further on, the spike's row is white again, so the peak was not smeared along
    // the time axis.
    EXPECT_EQ(image.pixelColor(x + 20, row), Qt::white);
}

TEST(RenderDense, PointsOutOfTimeOrderShowTheRangeOfEachColumn)
{
    MTrendGroup g;
    g.timeAxis().minTime = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
    g.timeAxis().maxTime = g.timeAxis().minTime.addSecs(1000);
    auto *c = static_cast<MTrendCurve *>(g.AddCurve());
    c->lineColor = QColor(0x10, 0x40, 0xc0);
    c->setValueAxis(std::make_unique<MFloatAxis>(c));
    // Columns visited in a scrambled order, each with values from 20 to 60; nothing past 500 s.
    for (int i = 0; i < 200000; ++i) {
        auto *p = new MBaseCurvePoint;
        // 7919 and 500 share no factor, so each block of 500 points visits every second from 0 to
        // 499 once, in the order 0, 419, 338 and so on. The largest product, about 1.58 billion,
        // still fits an int.
        p->x = double(i * 7919 % 500);
        // Blocks alternate between 20 and 60, so each second receives both values. A pixel column
        // spans more than one second here and thus holds both ends of the range.
        p->y = 20.0 + 40.0 * ((i / 500) % 2);
        c->AddValue(p);
    }
    const MTrendRender render(g, QSize(1000, 560));
    const QImage image = render.toImage();
    const MFloatAxis &axis = *c->valueAxis();
    for (double seconds : {3.5, 100.5, 250.5, 499.5}) {
        const int x = int(render.columnOf(seconds));
        // Probes just inside both ends and in the middle. No point has the value 40, so that pixel
        // shows that the column is filled between its lowest and highest value.
        for (double v : {20.5, 40.0, 59.5}) {
            EXPECT_EQ(image.pixelColor(x, int(render.rowOf(axis, v))), c->lineColor)
                << seconds << " s, " << v;
        }
        EXPECT_EQ(image.pixelColor(x, int(render.rowOf(axis, 70.0))), Qt::white) << seconds;
    }
    EXPECT_EQ(image.pixelColor(int(render.columnOf(650.0)), int(render.rowOf(axis, 40.0))),
              Qt::white);
}

namespace {

struct FormatCase
{
    const char *name;
    int length;
    bool relative;
    bool labelled;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase; otherwise failures would print the raw bytes of the struct.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class RenderTimeFormat : public ::testing::TestWithParam<FormatCase>
{
};

// Whether the row of tick labels under the plot holds anything but the background.
bool hasTickLabels(const QImage &image, const QRectF &plot)
{
    // Scans nine rows, from 9 to 17 below the plot's bottom edge, and relies on a white background
    // there.
    for (int y = int(plot.bottom()) + 9; y < int(plot.bottom()) + 18; ++y) {
        for (int x = int(plot.left()); x < int(plot.right()); ++x) {
            if (image.pixelColor(x, y) != Qt::white)
                return true;
        }
    }
    return false;
}

} // namespace

TEST_P(RenderTimeFormat, LabelsOnlyWithAFormatOfBoundedLength)
{
    const FormatCase &c = GetParam();
    MTrendGroup g;
    g.timeAxis().minTime = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
    g.timeAxis().maxTime = g.timeAxis().minTime.addSecs(3600);
    g.timeAxis().relativeTimeMode = c.relative;
    // Pads "hh:mm" with colons, so a length of 8 gives "hh:mm:::". leftJustified does not shorten
    // by default, so a length under 5 would fail the assertion below.
    g.timeAxis().unitName = QStringLiteral("hh:mm").leftJustified(c.length, QLatin1Char(':'));
    ASSERT_EQ(g.timeAxis().unitName.size(), c.length);
    const MTrendRender render(g, QSize(800, 400));
    const QImage image = render.toImage();
    EXPECT_EQ(hasTickLabels(image, render.plotRect()), c.labelled);
    g.timeAxis().unitName = QStringLiteral("hh:mm");
    EXPECT_NE(MTrendRender(g, QSize(800, 400)).toImage(), image) << "the caption says why";
}

// The cases sit on both sides of the limit: the longest accepted length, one more, and one far
// beyond, each in absolute and relative time mode.
const FormatCase formatCases[] = {
    {"longest", MTrendRender::longestTimeFormat, false, true},
    {"longest_relative", MTrendRender::longestTimeFormat, true, true},
    {"one_over", MTrendRender::longestTimeFormat + 1, false, false},
    {"one_over_relative", MTrendRender::longestTimeFormat + 1, true, false},
    {"hundred_thousand", 100000, false, false},
    {"hundred_thousand_relative", 100000, true, false},
};

INSTANTIATE_TEST_SUITE_P(Lengths, RenderTimeFormat, ::testing::ValuesIn(formatCases),
                         [](const ::testing::TestParamInfo<FormatCase> &info) {
                             // The names become part of the test names, so they must be unique and
                             // consist of ASCII letters, digits and underscores.
                             return std::string(info.param.name);
                         });
