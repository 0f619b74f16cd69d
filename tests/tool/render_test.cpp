// The trend picture: its size, the limit lines at the rows their values map to, gaps at
// invalid points, text, and a group without curves.
#include "support/xmlcompare.h"
#include "trendgroup.h"
#include "trendrender.h"

#include "curve/mbasecurvepoint.h"

#include <QFile>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

void readSample(TrendGroup &g)
{
    QFile f(QStringLiteral(KELVORA_EXAMPLE_DATA "/trend.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomElement e = testsupport::parseElement(QString::fromUtf8(f.readAll()));
    g.ReadXml(&e);
    ASSERT_EQ(g.CurveNum(), 3);
}

// Pixels of exactly `color` in the plot's columns on rows `row` - 1 to `row` + 1, as a share
// of the plot's width.
double shareOnRow(const QImage &image, const QRectF &plot, double row, const QColor &color)
{
    int hits = 0;
    const int r = int(std::lround(row));
    for (int x = int(plot.left()) + 1; x < int(plot.right()); ++x) {
        for (int y = r - 1; y <= r + 1; ++y) {
            if (image.pixelColor(x, y).rgb() == color.rgb()) {
                ++hits;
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
    int hits = 0;
    for (int x = int(from); x <= int(to); ++x) {
        for (int y = int(plot.top()) + 1; y < int(plot.bottom()); ++y)
            hits += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return hits;
}

class RenderSample : public ::testing::Test
{
protected:
    void SetUp() override { readSample(group); }
    TrendGroup group;
};

} // namespace

TEST_F(RenderSample, ImageHasTheRequestedSize)
{
    for (const QSize size : {QSize(1200, 700), QSize(1000, 560), QSize(300, 200)}) {
        const QImage image = TrendRender(group, size).toImage();
        EXPECT_EQ(image.size(), size);
        EXPECT_TRUE(TrendRender(group, size).plotRect().isValid()) << size.width();
    }
}

TEST_F(RenderSample, EnabledLimitLinesLieOnTheRowsOfTheirValuesDisabledOnesAreNotDrawn)
{
    const TrendRender render(group, QSize(1000, 560));
    const QImage image = render.toImage();
    int enabled = 0;
    for (int i = 0; i < 2; ++i) {
        const MFloatAxis &a = *group.TrendCurveAt(i)->valueAxis;
        for (const MLimitLine *l : {&a.ttl, &a.tl, &a.bl, &a.bbl}) {
            const double row = render.rowOf(a, l->value);
            ASSERT_TRUE(render.plotRect().contains(render.plotRect().center().x(), row));
            const double share = shareOnRow(image, render.plotRect(), row, l->color);
            if (l->enabled) {
                ++enabled;
                EXPECT_GT(share, 0.5) << "axis " << i << " line at " << l->value;
            } else {
                EXPECT_LT(share, 0.05) << "axis " << i << " line at " << l->value;
            }
        }
    }
    EXPECT_EQ(enabled, 6);
}

TEST_F(RenderSample, LimitLinesFollowTheScale)
{
    MFloatAxis &a = *group.TrendCurveAt(0)->valueAxis;
    a.minScale = 50.0;
    a.maxScale = 150.0;
    const TrendRender render(group, QSize(800, 500));
    const QImage image = render.toImage();
    const QRectF plot = render.plotRect();
    EXPECT_DOUBLE_EQ(render.rowOf(a, 100.0), plot.center().y());
    EXPECT_GT(shareOnRow(image, plot, plot.center().y(), a.tl.color), 0.5);
    // The lower line at 20 is below the scale and is not drawn anywhere.
    EXPECT_GT(render.rowOf(a, a.bl.value), plot.bottom());
    EXPECT_LT(shareOnRow(image, plot, plot.bottom() - 2, a.bl.color), 0.05);
}

TEST_F(RenderSample, AnInvalidPointBreaksTheCurve)
{
    const TrendRender render(group, QSize(1000, 560));
    const QImage image = render.toImage();
    const QRectF plot = render.plotRect();
    const TrendCurve &steam = *group.TrendCurveAt(0);
    ASSERT_FALSE(steam.ValueAt(3)->valid);
    const double before = render.columnOf(steam.ValueAt(1)->x);
    const double invalid = render.columnOf(steam.ValueAt(3)->x);
    const double step = render.columnOf(60.0) - render.columnOf(0.0);
    EXPECT_GT(countInColumns(image, plot, before - step / 4, before + step / 4, steam.lineColor),
              0);
    EXPECT_EQ(countInColumns(image, plot, invalid - step / 4, invalid + step / 4, steam.lineColor),
              0);
}

TEST_F(RenderSample, TextIsDrawn)
{
    const QImage named = TrendRender(group, QSize(600, 400)).toImage();
    group.name.clear();
    const QImage unnamed = TrendRender(group, QSize(600, 400)).toImage();
    EXPECT_NE(named, unnamed);
    // The title strip holds more than its background color.
    QImage blank(600, 30, named.format());
    blank.fill(named.pixel(0, 0));
    EXPECT_NE(named.copy(0, 0, 600, 30), blank);
}

TEST(Render, GroupWithoutCurvesShowsOnlyItsTimeAxis)
{
    TrendGroup g;
    readSample(g);
    const QColor axisColor = g.timeAxis.color;
    QList<QColor> absent;
    for (int i = 0; i < g.CurveNum(); ++i) {
        const TrendCurve *c = g.TrendCurveAt(i);
        absent << c->lineColor;
        if (c->valueAxis)
            absent << c->valueAxis->color << c->valueAxis->ttl.color << c->valueAxis->tl.color;
    }
    g.Clear();
    const TrendRender render(g, QSize(640, 400));
    const QImage image = render.toImage();
    ASSERT_EQ(image.size(), QSize(640, 400));
    const int bottom = int(std::lround(render.plotRect().bottom()));
    EXPECT_GT(shareOnRow(image, render.plotRect(), bottom, axisColor), 0.9);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(absent.contains(image.pixelColor(x, y))) << x << "," << y;
    }
}

TEST(Render, FreshGroupAndDegenerateSettingsGiveAValidImage)
{
    TrendGroup g;
    auto *c = static_cast<TrendCurve *>(g.AddCurve());
    c->valueAxis.reset(new MFloatAxis(c));
    c->valueAxis->maxScale = c->valueAxis->minScale;
    c->valueAxis->gapNum = 1 << 30;
    c->valueAxis->ttl.enabled = true;
    c->pointSize = 1 << 30;
    c->pointStyle = TrendRender::Circle;
    auto *p = new MBaseCurvePoint;
    p->y = std::nan("");
    c->AddValue(p);
    const TrendRender render(g, QSize(400, 300));
    EXPECT_TRUE(std::isnan(render.columnOf(0.0)));
    EXPECT_TRUE(std::isnan(render.rowOf(*c->valueAxis, 1.0)));
    EXPECT_EQ(render.toImage().size(), QSize(400, 300));
}
