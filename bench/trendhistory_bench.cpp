// The live trend while it reads a year of history again: a year of 1 Hz samples (31.5 million)
// reduced to the plot's columns by a slow source on the widget's reader thread, while live
// points arrive every 10 ms and the widget draws at its frame rate (25 a second). Each
// iteration runs the GUI's event loop for a second; the counter `late_ms` is the most any
// frame came after its due time (goal: at most 50 ms), `reads` the re-reads that ended within
// the second. The baseline is the same widget in the same run without a re-read.
#include "widgets/mtrendsource.h"
#include "widgets/mtrendwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr qint64 yearStart = 1704067200000; // 2024-01-01 UTC
constexpr qint64 yearMs = 366LL * 86400000;
constexpr int sourceDelayMs = 100; // what a store takes beyond the reduction itself

// A sample of the year at time t: a slow wave and a little noise, cheap to make.
double sample(qint64 t)
{
    const qint64 s = t / 1000;
    return double((s / 3600) % 48) + double((s * 2654435761LL) % 100) / 100.0;
}

// The year's samples at 1 Hz, made as they are read: per column its lowest and highest.
class YearSource : public MTrendSource
{
public:
    bool read(const QString &, qint64 fromMs, qint64 toMs, int columns, QVector<QPointF> &points,
              QString &) override
    {
        QThread::msleep(sourceDelayMs);
        const qint64 from = std::max(fromMs, yearStart);
        const qint64 to = std::min(toMs, yearStart + yearMs);
        const double width = double(toMs - fromMs + 1);
        qint64 t = (from + 999) / 1000 * 1000;
        for (int c = 0; c < columns && t <= to; ++c) {
            const qint64 end = fromMs + qint64(std::ceil(width * (c + 1) / columns));
            QPointF low(0, std::numeric_limits<double>::infinity());
            QPointF high(0, -std::numeric_limits<double>::infinity());
            for (; t < end && t <= to; t += 1000) {
                const double v = sample(t);
                if (v < low.y())
                    low = QPointF(double(t), v);
                if (v > high.y())
                    high = QPointF(double(t), v);
            }
            if (std::isinf(low.y()))
                continue;
            points.append(low.x() <= high.x() ? low : high);
            if (low != high)
                points.append(low.x() <= high.x() ? high : low);
        }
        return true;
    }
};

// The longest a frame came after its due time: paints more than a frame interval apart.
class FrameClock : public QObject
{
public:
    explicit FrameClock(int intervalMs) : interval(intervalMs) { clock.start(); }
    qint64 latest = 0;
    qint64 last = -1;
    void restart() { last = -1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                latest = std::max(latest, now - last - interval);
            last = now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int interval;
    QElapsedTimer clock;
};

void framesWhileReading(benchmark::State &state, bool reread)
{
    MTrendWidget widget;
    auto *curve = static_cast<MTrendCurve *>(widget.group().AddCurve());
    curve->pointStyle = 0;
    curve->setValueAxis(std::make_unique<MFloatAxis>(curve));
    curve->valueAxis()->minScale = 0;
    curve->valueAxis()->maxScale = 50;
    widget.updateFromGroup();
    widget.resize(1200, 600);
    widget.show();
    widget.setTimeRange(double(yearStart), double(yearStart + yearMs));
    if (reread) {
        widget.setSource(std::make_unique<YearSource>());
        widget.setCurveTag(0, QStringLiteral("level"));
    }
    int reads = 0;
    QObject::connect(&widget, &MTrendWidget::readFinished,
                     [&reads](bool ok, const QString &) { reads += ok ? 1 : 0; });
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();
    reads = 0;

    FrameClock frames(1000 / widget.frameRate());
    widget.installEventFilter(&frames);
    double live = double(yearStart + yearMs);
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&]() {
        widget.appendPoint(0, live, sample(qint64(live)));
        live += 1000;
    });
    qint64 shift = 0;
    for (auto _ : state) {
        frames.restart();
        if (reread) {
            shift += 1000; // a new range: the whole year read again
            widget.setTimeRange(double(yearStart + shift), double(yearStart + yearMs + shift));
        }
        feeder.start(10);
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        feeder.stop();
    }
    widget.removeEventFilter(&frames);
    state.counters["late_ms"] = double(frames.latest);
    state.counters["reads"] = double(reads);
}

void BM_FramesDuringYearReread(benchmark::State &state)
{
    framesWhileReading(state, true);
}
BENCHMARK(BM_FramesDuringYearReread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FramesBaseline(benchmark::State &state)
{
    framesWhileReading(state, false);
}
BENCHMARK(BM_FramesBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
