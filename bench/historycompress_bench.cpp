// Compression of a day of 1 Hz samples by MHistoryCompressor, at a deviation of 0.5 % of the
// span 0 to 100, against a bare loop that copies every finite sample into the points (what
// storing raw costs at least). Each benchmark runs the compressor and the copy in turns over
// the same samples, so both see the same machine load; its counters are
//   raw_per_point  raw samples over the points stored (the compression ratio),
//   samples_per_s  the compressor's speed, and
//   vs_copy        the compressor's time over the copy's.
//
// The tank-level signal is made from the levels of examples/data/tank-level.csv (3, 7, 35, 62,
// 95, 97 %) as the turning points of a fill-and-drain cycle: the tank fills through them in
// five straight legs of 8 minutes, stays full for 20 minutes, drains back through them in
// five legs of 12 minutes and stays low for 20 minutes, with the level sensor's noise of
// ±0.05 % of the span. The other signals: a random walk, a noisy sine, steps and a ramp.
#include <history/mhistorycompressor.h>

#include <QFile>
#include <QVector>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace {

using Samples = QVector<MHistorySample>;

constexpr int day = 86400;
constexpr qint64 start = 1798761600000; // 2027-01-01T00:00:00Z

MHistorySample at(int second, double value)
{
    MHistorySample s;
    s.time = start + 1000LL * second;
    s.value = value;
    return s;
}

// The Level column of the tank sample, or nothing when the file cannot be read.
QVector<double> tankLevels()
{
    QFile file(QStringLiteral(KELVORA_SOURCE_DIR "/examples/data/tank-level.csv"));
    QVector<double> levels;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 4096)
        return levels;
    file.readLine(256);
    while (!file.atEnd()) {
        bool ok = false;
        const double level = file.readLine(256).split(',').value(0).toDouble(&ok);
        if (ok)
            levels.append(level);
    }
    return levels;
}

Samples tankLevel()
{
    const QVector<double> levels = tankLevels();
    if (levels.size() < 2)
        return {};
    // The cycle's corners: (second in the cycle, level).
    QVector<std::pair<int, double>> corners;
    int t = 0;
    for (int i = 0; i < levels.size(); ++i, t += 8 * 60)
        corners.append({t, levels[i]});
    t += 20 * 60 - 8 * 60;
    for (int i = int(levels.size()) - 1; i >= 0; --i, t += 12 * 60)
        corners.append({t, levels[i]});
    corners.append({t - 12 * 60 + 20 * 60, levels.first()});
    const int cycle = corners.last().first;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    Samples out;
    for (int s = 0; s < day; ++s) {
        const int inCycle = s % cycle;
        int leg = 0;
        while (corners[leg + 1].first < inCycle)
            ++leg;
        const auto [t0, v0] = corners[leg];
        const auto [t1, v1] = corners[leg + 1];
        const double level = v0 + (v1 - v0) * (inCycle - t0) / double(t1 - t0);
        out.append(at(s, level + noise(random)));
    }
    return out;
}

Samples randomWalk()
{
    std::mt19937_64 random(12);
    std::normal_distribution<double> step(0.0, 0.2);
    Samples out;
    double value = 50.0;
    for (int s = 0; s < day; ++s) {
        value = std::clamp(value + step(random), 0.0, 100.0);
        out.append(at(s, value));
    }
    return out;
}

Samples noisySine()
{
    std::mt19937_64 random(13);
    std::normal_distribution<double> noise(0.0, 0.1);
    Samples out;
    for (int s = 0; s < day; ++s)
        out.append(at(s, 50.0 + 40.0 * std::sin(s * 2.0 * M_PI / 3600.0) + noise(random)));
    return out;
}

Samples steps()
{
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> level(0.0, 100.0);
    std::uniform_int_distribution<int> hold(60, 600);
    Samples out;
    double value = level(random);
    int left = hold(random);
    for (int s = 0; s < day; ++s, --left) {
        if (left == 0) {
            value = level(random);
            left = hold(random);
        }
        out.append(at(s, value));
    }
    return out;
}

Samples ramp()
{
    Samples out;
    for (int s = 0; s < day; ++s)
        out.append(at(s, 100.0 * s / day));
    return out;
}

MHistoryCompression halfPercent(MHistoryCompression::Method method)
{
    MHistoryCompression c;
    c.setMethod(method);
    c.setDeviation(0.5);
    c.setPercent(true);
    c.setSpan(0.0, 100.0);
    return c;
}

// The bare loop: every finite sample is a point.
void copyAll(const Samples &raw, Samples &points)
{
    for (const MHistorySample &s : raw) {
        if (std::isfinite(s.value))
            points.append(s);
    }
}

void BM_Compress(benchmark::State &state, Samples (*make)(), MHistoryCompression::Method method)
{
    using Clock = std::chrono::steady_clock;
    const Samples raw = make();
    if (raw.size() != day) {
        state.SkipWithError("examples/data/tank-level.csv cannot be read");
        return;
    }
    Samples points;
    Samples copied;
    points.reserve(day);
    copied.reserve(day);
    Clock::duration compressTime{};
    Clock::duration copyTime{};
    qint64 stored = 0;
    for (auto _ : state) {
        points.clear();
        copied.clear();
        const Clock::time_point begin = Clock::now();
        MHistoryCompressor compressor(halfPercent(method));
        for (const MHistorySample &s : raw)
            compressor.add(s, points);
        compressor.flush(points);
        const Clock::time_point middle = Clock::now();
        copyAll(raw, copied);
        copyTime += Clock::now() - middle;
        compressTime += middle - begin;
        benchmark::DoNotOptimize(copied.data());
        stored = points.size();
    }
    const double seconds = std::chrono::duration<double>(compressTime).count();
    state.counters["raw_per_point"] = double(day) / double(stored);
    state.counters["samples_per_s"] = double(day) * double(state.iterations()) / seconds;
    state.counters["vs_copy"] = double(compressTime.count()) / double(copyTime.count());
}

constexpr auto door = MHistoryCompression::SwingingDoor;
constexpr auto band = MHistoryCompression::Deadband;
constexpr auto none = MHistoryCompression::None;

BENCHMARK_CAPTURE(BM_Compress, tank_level_door, tankLevel, door)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, tank_level_deadband, tankLevel, band)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, tank_level_none, tankLevel, none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, random_walk_door, randomWalk, door)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, random_walk_deadband, randomWalk, band)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, noisy_sine_door, noisySine, door)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, noisy_sine_deadband, noisySine, band)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, steps_door, steps, door)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, steps_deadband, steps, band)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, ramp_door, ramp, door)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, ramp_deadband, ramp, band)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
