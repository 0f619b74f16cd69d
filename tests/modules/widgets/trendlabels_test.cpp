// The texts of a trend where they are painted, with the fonts of the running Qt: time labels
// that stand apart inside the widget at any width, and a legend naming each curve's axis.
#include "support/textrecorder.h"
#include "widgets/mtrendrender.h"
#include "widgets/mtrendwidget.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

constexpr double t0 = 1.7e12; // milliseconds since the epoch
constexpr int height = 400;

void addCurve(MTrendGroup &group, const QString &name, const QString &unit)
{
    auto *c = static_cast<MTrendCurve *>(group.AddCurve());
    c->name = name;
    if (unit.isNull())
        return;
    c->setValueAxis(std::make_unique<MFloatAxis>(c));
    c->valueAxis()->unitName = unit;
    c->valueAxis()->minScale = 0;
    c->valueAxis()->maxScale = 100;
}

// The texts painted below the plot in the first row there: the time labels, left to right.
QVector<TextRecorder::Text> timeLabels(const TextRecorder &recorder, const QRectF &plot)
{
    QVector<TextRecorder::Text> below;
    for (const TextRecorder::Text &t : recorder.texts()) {
        if (t.rect.top() > plot.bottom())
            below.append(t);
    }
    if (below.isEmpty())
        return below;
    const double row =
        std::min_element(below.cbegin(), below.cend(), [](const auto &a, const auto &b) {
            return a.rect.top() < b.rect.top();
        })->rect.top();
    QVector<TextRecorder::Text> labels;
    std::copy_if(below.cbegin(), below.cend(), std::back_inserter(labels),
                 [row](const TextRecorder::Text &t) { return t.rect.top() == row; });
    std::sort(labels.begin(), labels.end(),
              [](const auto &a, const auto &b) { return a.rect.left() < b.rect.left(); });
    return labels;
}

struct LabelFormat
{
    const char *format;
    int keptFrom; // the least width at which all 11 labels of the 10 divisions are drawn
};

const LabelFormat formats[] = {{"hh:mm:ss", 1280}, {"hh:mm", 1024}, {"yyyy-MM-dd hh:mm:ss", 0}};
const double spans[] = {10e3, 90e3, 3600e3, 3 * 86400e3}; // milliseconds

// The texts of each label, in order.
QStringList textsOf(const QVector<TextRecorder::Text> &labels)
{
    QStringList texts;
    for (const TextRecorder::Text &t : labels)
        texts.append(t.text);
    return texts;
}

// The live trend as the panel sets it up, two curves on axes of their own, at a width of the
// first parameter in pixels, with calendar ticks (the second parameter true, as the widget
// starts) or at the default 10 divisions of the time axis: for each format and span the
// labels stand apart and stay inside the widget; with divisions, where there is room all are
// drawn, with calendar ticks at least two are.
class TimeLabels : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

TEST_P(TimeLabels, StandApartInsideTheWidgetAndKeepTheDivisionsWhereThereIsRoom)
{
    const int width = std::get<0>(GetParam());
    const bool calendar = std::get<1>(GetParam());
    for (const LabelFormat &f : formats) {
        for (double span : spans) {
            SCOPED_TRACE(std::string(f.format) + ", " + std::to_string(span / 1000) + " s");
            MTrendWidget widget;
            EXPECT_TRUE(widget.hasCalendarTicks());
            widget.setCalendarTicks(calendar);
            addCurve(widget.group(), QStringLiteral("Level"), QStringLiteral("%"));
            addCurve(widget.group(), QStringLiteral("Pressure"), QStringLiteral("bar"));
            widget.group().timeAxis().unitName = QLatin1String(f.format);
            ASSERT_EQ(widget.group().timeAxis().gapNum, 10);
            widget.updateFromGroup();
            widget.setTimeRange(t0, t0 + span);
            widget.resize(width, height);
            TextRecorder recorder(widget.size());
            widget.render(&recorder);

            const QRectF plot = MTrendRender(widget.group(), widget.size()).plotRect();
            ASSERT_TRUE(plot.isValid());
            const QVector<TextRecorder::Text> labels = timeLabels(recorder, plot);
            ASSERT_FALSE(labels.isEmpty());
            if (calendar && width >= 400) {
                EXPECT_GE(labels.size(), 2) << qPrintable(textsOf(labels).join(QLatin1Char('|')));
            } else if (!calendar) {
                EXPECT_EQ(labels.first().text,
                          QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(qint64(t0)),
                                                QLatin1String(f.format)));
            }
            for (int i = 0; i < labels.size(); ++i) {
                const QRectF &r = labels.at(i).rect;
                EXPECT_GE(r.left(), 0.0) << qPrintable(labels.at(i).text);
                EXPECT_LE(r.right(), double(width)) << qPrintable(labels.at(i).text);
                EXPECT_LE(r.bottom(), double(height));
                if (i > 0) {
                    EXPECT_GT(r.left(), labels.at(i - 1).rect.right())
                        << qPrintable(textsOf(labels).join(QLatin1Char('|')));
                }
            }
            if (!calendar && f.keptFrom > 0 && width >= f.keptFrom) {
                EXPECT_EQ(labels.size(), 11) << qPrintable(textsOf(labels).join(QLatin1Char('|')));
            }
            if (width >= 2000) {
                EXPECT_GE(labels.size(), 6);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, TimeLabels,
                         ::testing::Combine(::testing::Values(200, 250, 300, 400, 500, 640, 800,
                                                              900, 1024, 1280, 1600, 2000),
                                            ::testing::Bool()));

// The legend: each curve's name with its axis's unit and side, or that it has none; entries
// that would start beyond the right edge are left out.
TEST(TrendLegend, NamesEachCurvesAxisAndStaysInThePicture)
{
    MTrendGroup group;
    group.timeAxis().minTime = QDateTime::fromMSecsSinceEpoch(qint64(t0));
    group.timeAxis().maxTime = QDateTime::fromMSecsSinceEpoch(qint64(t0 + 60000));
    addCurve(group, QStringLiteral("A"), QStringLiteral("m"));
    addCurve(group, QStringLiteral("B"), QString());
    addCurve(group, QStringLiteral("C"), QStringLiteral("bar"));
    addCurve(group, QStringLiteral("D"), QString());
    addCurve(group, QStringLiteral("E"), QStringLiteral("%"));
    for (int i = 0; i < 400; ++i)
        addCurve(group, QStringLiteral("N%1").arg(i), i % 3 ? QStringLiteral("u") : QString());
    const QSize size(900, height);
    TextRecorder recorder(size);
    {
        QPainter p(&recorder);
        MTrendRender(group, size).paint(p);
    }
    QStringList legend;
    const QRegularExpression entry(QStringLiteral("^[A-Z][0-9]* \\("));
    for (const TextRecorder::Text &t : recorder.texts()) {
        if (entry.match(t.text).hasMatch()) {
            legend.append(t.text);
            EXPECT_LT(t.rect.left(), double(size.width())) << qPrintable(t.text);
        }
    }
    ASSERT_GE(legend.size(), 5);
    EXPECT_EQ(
        legend.mid(0, 5),
        QStringList({QStringLiteral("A (m, left axis)"), QStringLiteral("B (no value axis)"),
                     QStringLiteral("C (bar, right axis)"), QStringLiteral("D (no value axis)"),
                     QStringLiteral("E (%, left axis)")}));
    EXPECT_LT(legend.size(), 100);
}

// Curves of one unit on one axis: the legend names the shared axis for each, and a limit line
// given for a curve is labelled with its own text just above its row on that axis.
TEST(TrendLegend, NamesTheSharedAxisAndLabelsGivenLimitLines)
{
    MTrendGroup group;
    group.timeAxis().minTime = QDateTime::fromMSecsSinceEpoch(qint64(t0));
    group.timeAxis().maxTime = QDateTime::fromMSecsSinceEpoch(qint64(t0 + 60000));
    addCurve(group, QStringLiteral("T01"), QStringLiteral("%"));
    addCurve(group, QStringLiteral("T02"), QString());
    addCurve(group, QStringLiteral("P"), QStringLiteral("bar"));
    addCurve(group, QStringLiteral("T03"), QString());
    const QSize size(900, height);
    MTrendRender render(group, size);
    render.setAxisCurve(1, 0);
    render.setAxisCurve(3, 0);
    render.setAxisCurve(2, 0); // P has an axis of its own: it keeps it
    render.addLimitLine(3, 90, QStringLiteral("High 90 %"), Qt::red);
    render.addLimitLine(1, 250, QStringLiteral("off the scale"), Qt::red);
    TextRecorder recorder(size);
    {
        QPainter p(&recorder);
        render.paint(p);
    }
    QStringList legend;
    const TextRecorder::Text *limit = nullptr;
    for (const TextRecorder::Text &t : recorder.texts()) {
        if (t.text.contains(QLatin1String(" axis")))
            legend.append(t.text);
        if (t.text == QLatin1String("High 90 %"))
            limit = &t;
        EXPECT_NE(t.text, QLatin1String("off the scale"));
    }
    EXPECT_EQ(
        legend,
        QStringList({QStringLiteral("T01 (%, left axis)"), QStringLiteral("T02 (%, left axis)"),
                     QStringLiteral("P (bar, right axis)"), QStringLiteral("T03 (%, left axis)")}));
    ASSERT_NE(limit, nullptr);
    const double row = std::round(render.rowOf(*group.trendCurveAt(0)->valueAxis(), 90));
    EXPECT_LE(limit->rect.bottom(), row);
    EXPECT_GT(limit->rect.bottom(), row - 8);
    EXPECT_LT(limit->rect.left(), render.plotRect().left() + 10); // beside the left axis
}

// A wrapped legend: every entry of a group wider than the picture is drawn, each inside the
// picture, in rows the plot leaves room for; unwrapped, those beyond the right edge are left
// out. At every width.
class WrappedLegend : public ::testing::TestWithParam<int>
{
};

TEST_P(WrappedLegend, DrawsEveryEntryInsideThePictureAboveThePlot)
{
    MTrendGroup group;
    group.timeAxis().minTime = QDateTime::fromMSecsSinceEpoch(qint64(t0));
    group.timeAxis().maxTime = QDateTime::fromMSecsSinceEpoch(qint64(t0 + 60000));
    addCurve(group, QStringLiteral("T01"), QStringLiteral("%"));
    for (int i = 2; i <= 8; ++i) {
        addCurve(group, QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QString());
        group.trendCurveAt(i - 1)->lineColor = Qt::blue;
    }
    const QSize size(GetParam(), height);
    const auto entries = [&](bool wrapped, QRectF *plot) {
        MTrendRender render(group, size);
        for (int i = 1; i < 8; ++i)
            render.setAxisCurve(i, 0);
        render.setLegendWrapped(wrapped);
        *plot = render.plotRect();
        TextRecorder recorder(size);
        {
            QPainter p(&recorder);
            render.paint(p);
        }
        QVector<TextRecorder::Text> found;
        for (const TextRecorder::Text &t : recorder.texts()) {
            if (t.text.endsWith(QLatin1String("left axis)")))
                found.append(t);
        }
        return found;
    };
    QRectF plain;
    QRectF wrappedPlot;
    const QVector<TextRecorder::Text> unwrapped = entries(false, &plain);
    const QVector<TextRecorder::Text> wrapped = entries(true, &wrappedPlot);
    ASSERT_EQ(wrapped.size(), 8);
    for (int i = 0; i < wrapped.size(); ++i) {
        EXPECT_EQ(wrapped.at(i).text,
                  QStringLiteral("T%1 (%, left axis)").arg(i + 1, 2, 10, QLatin1Char('0')));
        EXPECT_LE(wrapped.at(i).rect.right(), double(size.width()));
        EXPECT_LT(wrapped.at(i).rect.bottom(), wrappedPlot.top());
    }
    const int rows = int(std::count_if(wrapped.cbegin(), wrapped.cend(),
                                       [&](const auto &t) {
                                           return t.rect.top() != wrapped.constFirst().rect.top();
                                       })) > 0
                         ? 2
                         : 1;
    if (unwrapped.size() < 8) {
        EXPECT_EQ(rows, 2);
        EXPECT_GT(wrappedPlot.top(), plain.top());
    } else {
        EXPECT_EQ(wrappedPlot, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, WrappedLegend, ::testing::Values(500, 900, 1400, 2000));

} // namespace
