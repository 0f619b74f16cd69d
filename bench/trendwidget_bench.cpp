// The live trend of 10 curves, each buffer full (100,000 points a curve, the last 10 s of a
// 60 s range), in real-time mode:
// - one second of operation: 100,000 points arriving in total, drawn at the widget's frame
//   rate; the time per iteration is the share of one core it takes (the "core" counter);
// - one frame of the million buffered points;
// - the bare baseline: the same points drawn as one polyline a curve, without reduction;
// - a panel's start: a short history set for each of 1,000 to 200,000 curves, in turns with
//   the bare baseline of copying the same points into a vector a curve; the counter `ratio`
//   is the first time over the second, and stays the same for any number of curves when
//   setting a history costs the same however many curves there are.
#include "widgets/mtrendwidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int curves = 10;
constexpr int pointsPerSecond = 100000;                    // in total
constexpr double step = 1000.0 * curves / pointsPerSecond; // ms between a curve's points
const QSize size(1200, 600);

double value(int curve, double t)
{
    return 50 + 40 * std::sin(t / 700.0 + curve) + (int(t) % 7);
}

// A widget whose buffers are full, and the time of its newest points.
struct Trend
{
    MTrendWidget widget;
    double now = 1.7e12;

    Trend()
    {
        for (int c = 0; c < curves; ++c) {
            auto *curve = static_cast<MTrendCurve *>(widget.group().AddCurve());
            curve->lineColor = QColor::fromHsv(c * 36, 200, 200);
            curve->pointStyle = 0;
            curve->setValueAxis(std::make_unique<MFloatAxis>(curve));
            curve->valueAxis()->minScale = 0;
            curve->valueAxis()->maxScale = 100;
        }
        widget.updateFromGroup();
        widget.resize(size);
        const int full = widget.capacity();
        for (int c = 0; c < curves; ++c) {
            QVector<QPointF> points;
            for (int i = 0; i < full; ++i) {
                const double t = now - (full - 1 - i) * step;
                points.append({t, value(c, t)});
            }
            widget.setPoints(c, points);
        }
    }
    // Appends the points of `ms` milliseconds to every curve.
    void advance(double ms)
    {
        for (int c = 0; c < curves; ++c) {
            for (double t = now + step; t <= now + ms; t += step)
                widget.appendPoint(c, t, value(c, t));
        }
        now += ms;
    }
};

void BM_LiveSecond(benchmark::State &state)
{
    Trend trend;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    const int frames = trend.widget.frameRate();
    for (auto _ : state) {
        for (int f = 0; f < frames; ++f) {
            trend.advance(1000.0 / frames);
            trend.widget.render(&frame);
        }
    }
    state.counters["core"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * pointsPerSecond);
}
BENCHMARK(BM_LiveSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameOfAMillionPoints(benchmark::State &state)
{
    Trend trend;
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        trend.widget.render(&frame);
    state.SetItemsProcessed(state.iterations() * curves * trend.widget.capacity());
}
BENCHMARK(BM_FrameOfAMillionPoints)->Unit(benchmark::kMillisecond);

// The baseline: the same million points drawn as a polyline a curve across the image.
void BM_BarePolylines(benchmark::State &state)
{
    Trend trend;
    QVector<QPolygonF> lines(curves);
    const double start = trend.now - 60000.0;
    for (int c = 0; c < curves; ++c) {
        const int full = trend.widget.capacity();
        for (int i = 0; i < full; ++i) {
            const double t = trend.now - (full - 1 - i) * step;
            lines[c].append(
                {(t - start) / 60000.0 * size.width(), size.height() * (1 - value(c, t) / 100)});
        }
    }
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter p(&frame);
        for (int c = 0; c < curves; ++c) {
            p.setPen(QColor::fromHsv(c * 36, 200, 200));
            p.drawPolyline(lines.at(c));
        }
    }
    state.SetItemsProcessed(state.iterations() * curves * trend.widget.capacity());
}
BENCHMARK(BM_BarePolylines)->Unit(benchmark::kMillisecond);

// A history of `historyPoints` points for each of `state.range(0)` curves, set on a widget in
// turns with copies of the same points into bare vectors.
void BM_HistoriesOfManyCurves(benchmark::State &state)
{
    constexpr int historyPoints = 8;
    const int n = int(state.range(0));
    MTrendWidget widget;
    for (int c = 0; c < n; ++c)
        widget.group().AddCurve();
    widget.updateFromGroup();
    QVector<QVector<QPointF>> histories(n);
    for (int c = 0; c < n; ++c) {
        for (int i = 0; i < historyPoints; ++i)
            histories[c].append({1.7e12 + 1000.0 * (i + c % 50), value(c, i)});
    }
    std::vector<std::vector<QPointF>> bare(static_cast<std::size_t>(n));
    using Clock = std::chrono::steady_clock;
    Clock::duration widgetTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int c = 0; c < n; ++c)
            benchmark::DoNotOptimize(widget.setPoints(c, histories.at(c)));
        const Clock::time_point middle = Clock::now();
        for (int c = 0; c < n; ++c) {
            const QVector<QPointF> &h = histories.at(c);
            bare[std::size_t(c)].assign(h.cbegin(), h.cend());
            benchmark::DoNotOptimize(bare[std::size_t(c)].data());
        }
        widgetTime += middle - start;
        bareTime += Clock::now() - middle;
    }
    state.counters["ratio"] = double(widgetTime.count()) / double(bareTime.count());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HistoriesOfManyCurves)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
