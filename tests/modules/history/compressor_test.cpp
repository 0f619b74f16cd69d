/*
 * Checks that MHistoryCompressor drops samples without losing more than the setting allows.
 * Signals from fixed seeds go through compress(), which adds each sample and flushes at the end;
 * takenOf() reckons apart from the compressor which samples pass the minimum interval, and
 * checkGuarantee() compares these with the points by brute force. Smaller tests work out single
 * rules by hand, such as the band, the intervals, refused samples and a restart. The compressor
 * may hold back its newest sample until a later one or flush() decides on it, so tests look at
 * both the points and held().
 */
#include <history/mhistorycompressor.h>

#include <gtest/gtest.h>

#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace {

using Samples = QVector<MHistorySample>;

constexpr int signalLength = 2000;

MHistorySample sample(qint64 time, double value,
                      MHistorySample::Quality quality = MHistorySample::Good)
{
    MHistorySample s;
    s.time = time;
    s.value = value;
    s.quality = quality;
    return s;
}

// The signals, each of signalLength samples from a fixed seed; one sample a second unless the
// signal is about time.
Samples randomWalk()
{
    // The engine's numbers are fixed by the C++ standard, but what the distributions make of them
    // is up to the library: a signal repeats from run to run, yet may differ between platforms.
    // Checks must not depend on its exact values.
    std::mt19937_64 random(1);
    std::normal_distribution<double> step(0.0, 1.0);
    Samples out;
    double value = 50.0;
    for (int i = 0; i < signalLength; ++i) {
        value += step(random);
        out.append(sample(1000LL * i, value));
    }
    return out;
}

Samples steps()
{
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> level(0.0, 100.0);
    std::uniform_int_distribution<int> length(1, 80);
    Samples out;
    double value = level(random);
    int left = length(random);
    for (int i = 0; i < signalLength; ++i, --left) {
        // A level lasts as many samples as were drawn, since `left` goes down after each one.
        // Lengths of 1 to 80 average 40.5, so 2000 samples make about 49 steps.
        if (left == 0) {
            value = level(random);
            left = length(random);
        }
        out.append(sample(1000LL * i, value));
    }
    return out;
}

Samples spikes()
{
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::uniform_int_distribution<int> spike(0, 40);
    Samples out;
    for (int i = 0; i < signalLength; ++i) {
        const double height = spike(random) == 0 ? 60.0 : 0.0;
        out.append(sample(1000LL * i, 20.0 + noise(random) + height));
    }
    return out;
}

// A random walk sampled at uneven times, with silences of 20 to 60 s now and then.
Samples gaps()
{
    std::mt19937_64 random(4);
    std::normal_distribution<double> step(0.0, 0.5);
    std::uniform_int_distribution<qint64> interval(200, 1800);
    std::uniform_int_distribution<qint64> silence(20000, 60000);
    std::uniform_int_distribution<int> chance(0, 60);
    Samples out;
    qint64 time = 1700000000000;
    double value = 0.0;
    for (int i = 0; i < signalLength; ++i) {
        // About one interval in 61 is a silence. Silences are longer than the 10 s maximum
        // interval of setting(), and ordinary intervals of 0.2 to 1.8 s lie on both sides of its
        // 1.5 s minimum.
        time += chance(random) == 0 ? silence(random) : interval(random);
        value += step(random);
        out.append(sample(time, value));
    }
    return out;
}

Samples qualityChanges()
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> step(0.0, 0.3);
    std::uniform_int_distribution<int> run(1, 60);
    std::uniform_int_distribution<int> quality(0, 2);
    Samples out;
    double value = 10.0;
    auto current = MHistorySample::Good;
    int left = run(random);
    for (int i = 0; i < signalLength; ++i, --left) {
        if (left == 0) {
            // The draw may give the quality already in force, so a new run is not always a quality
            // change. The value walks on regardless.
            current = MHistorySample::Quality(quality(random));
            left = run(random);
        }
        value += step(random);
        out.append(sample(1000LL * i, value, current));
    }
    return out;
}

Samples constant()
{
    Samples out;
    for (int i = 0; i < signalLength; ++i)
        out.append(sample(1000LL * i, 42.25));
    return out;
}

Samples ramp()
{
    // -30 and 0.125 are exact in binary, so the samples lie on a straight line without rounding.
    // The last value, 219.875, is above the span of setting(): the span scales a percentage and
    // does not bound the values.
    Samples out;
    for (int i = 0; i < signalLength; ++i)
        out.append(sample(1000LL * i, -30.0 + 0.125 * i));
    return out;
}

Samples noise()
{
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> value(45.0, 55.0);
    Samples out;
    for (int i = 0; i < signalLength; ++i)
        out.append(sample(1000LL * i, value(random)));
    return out;
}

Samples noisySine()
{
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 0.2);
    Samples out;
    for (int i = 0; i < signalLength; ++i)
        out.append(sample(1000LL * i, 50.0 + 40.0 * std::sin(i / 90.0) + noise(random)));
    return out;
}

struct Signal
{
    const char *name;
    Samples (*make)();
};

const Signal signalList[] = {
    {"walk", randomWalk},        {"steps", steps},       {"spikes", spikes}, {"gaps", gaps},
    {"quality", qualityChanges}, {"constant", constant}, {"ramp", ramp},     {"noise", noise},
    {"sine", noisySine}};

struct Deviation
{
    const char *name;
    double deviation;
    bool percent;
};

// Later tests pick entries by index, so the order matters: 0 is zero, 1 small, 2 large, 3 percent.
// 2 percent of the span of setting(), 200 wide, is 4.0.
const Deviation deviationList[] = {
    {"zero", 0.0, false}, {"small", 0.1, false}, {"large", 5.0, false}, {"percent", 2.0, true}};

MHistoryCompression setting(MHistoryCompression::Method method, const Deviation &deviation,
                            bool intervals)
{
    MHistoryCompression c;
    c.setMethod(method);
    c.setDeviation(deviation.deviation);
    c.setPercent(deviation.percent);
    c.setSpan(-50.0, 150.0);
    if (intervals) {
        // With a sample a second of one quality, the minimum leaves out every other one: 1000 is
        // too close to 0, 2000 is taken, 3000 is too close to 2000.
        c.setMinInterval(1500);
        c.setMaxInterval(10000);
    }
    return c;
}

// The samples the compressor is to take of `raw`, reckoned here: a sample closer than the
// minimum interval to the one taken before it, of the same quality, is left out.
Samples takenOf(const Samples &raw, qint64 minInterval)
{
    Samples taken;
    for (const MHistorySample &s : raw) {
        // The distance is measured from the last sample taken, not from the last one seen, and a
        // sample exactly the minimum away is taken.
        if (!taken.isEmpty() && minInterval > 0 && s.quality == taken.last().quality &&
            s.time - taken.last().time < minInterval)
            continue;
        taken.append(s);
    }
    return taken;
}

// The two times must differ. Between 10 at time 0 and 14 at time 4000, the line at time 1000 is 10
// + 4 * 1000 / 4000 = 11.
double interpolated(const MHistorySample &a, const MHistorySample &b, qint64 time)
{
    return a.value + (b.value - a.value) * double(time - a.time) / double(b.time - a.time);
}

// Checks the points of a run by brute force against the samples taken, in the order taken
// (`deviations`, one per taken sample: the deviation in force when it was taken). Every point
// must be a taken sample; every taken sample between two points must lie within its deviation
// of the line between them; quality changes, the samples around gaps and the samples the
// maximum interval reaches must be points; the first and the last sample are points.
void checkGuarantee(const Samples &taken, const QVector<double> &deviations, const Samples &points,
                    qint64 maxInterval)
{
    ASSERT_FALSE(taken.isEmpty());
    ASSERT_FALSE(points.isEmpty());
    QVector<bool> isPoint(taken.size(), false);
    // Walks both lists once: times rise strictly, so a point can match one taken sample only, and
    // `p` ends as the number of points matched in order.
    int p = 0;
    for (int i = 0; i < taken.size() && p < points.size(); ++i) {
        if (taken[i] == points[p]) {
            isPoint[i] = true;
            ++p;
        }
    }
    // The message is built only if the check fails; `p` is then below the size, so points[p]
    // exists.
    ASSERT_EQ(p, points.size()) << "point " << p << " at " << points[p].time
                                << " is no taken sample, or out of order";
    EXPECT_TRUE(isPoint.first()) << "the first sample is not a point";
    EXPECT_TRUE(isPoint.last()) << "the last sample is not a point after flush";
    // Index of the last point before sample i. It moves at the end of the loop body only, so the
    // interval and line checks still see the earlier point.
    int before = 0;
    for (int i = 1; i < taken.size(); ++i) {
        const MHistorySample &previous = taken[i - 1];
        const MHistorySample &s = taken[i];
        if (previous.quality != s.quality) {
            EXPECT_TRUE(isPoint[i - 1] && isPoint[i]) << "quality change at " << s.time;
        }
        // A gap is strictly longer than the interval, while the check below takes an equal
        // distance too: with a maximum of 5000, samples at 0 and 5000 make no gap, but the second
        // must be a point.
        if (maxInterval > 0 && s.time - previous.time > maxInterval) {
            EXPECT_TRUE(isPoint[i - 1]) << "the sample before the gap at " << s.time;
        }
        if (maxInterval > 0 && s.time - taken[before].time >= maxInterval) {
            EXPECT_TRUE(isPoint[i]) << "sample at " << s.time << " is "
                                    << s.time - taken[before].time << " ms after a point";
        }
        if (isPoint[i]) {
            for (int k = before + 1; k < i; ++k) {
                const double line = interpolated(taken[before], s, taken[k].time);
                // Room for rounding, in proportion to the values but never below 1e-9: at a value
                // of 50 it is 5e-8. It keeps a deviation of 0 checkable.
                const double size = std::max({1.0, std::abs(line), std::abs(taken[k].value)});
                ASSERT_LE(std::abs(line - taken[k].value), deviations[k] + 1e-9 * size)
                    << "sample at " << taken[k].time << " between the points at "
                    << taken[before].time << " and " << s.time;
            }
            before = i;
        }
    }
}

// Runs `raw` through `compressor`, flushing at the end; checks what each add() returns.
Samples compress(MHistoryCompressor &compressor, const Samples &raw)
{
    Samples points;
    for (const MHistorySample &s : raw) {
        // One add() gives at most two points, the held sample and the new one, as at a gap or a
        // quality change. For a sample left out because of the minimum interval it still returns
        // true.
        const auto had = points.size();
        EXPECT_TRUE(compressor.add(s, points)) << "at " << s.time;
        EXPECT_LE(points.size() - had, 2) << "at " << s.time;
    }
    compressor.flush(points);
    EXPECT_FALSE(compressor.hasHeld());
    return points;
}

// Cases by their names in the messages of failed checks.
void PrintTo(const Signal &signal, std::ostream *os)
{
    *os << signal.name;
}

void PrintTo(const Deviation &deviation, std::ostream *os)
{
    *os << deviation.name;
}

using Case = std::tuple<Signal, MHistoryCompression::Method, Deviation, bool>;

class CompressionGuarantee : public testing::TestWithParam<Case>
{
};

TEST_P(CompressionGuarantee, HoldsForEverySampleTaken)
{
    const auto &[signal, method, deviation, intervals] = GetParam();
    const MHistoryCompression c = setting(method, deviation, intervals);
    ASSERT_TRUE(c.isValid());
    const Samples raw = signal.make();
    MHistoryCompressor compressor(c);
    const Samples points = compress(compressor, raw);
    const Samples taken = takenOf(raw, c.minInterval());
    checkGuarantee(taken, QVector<double>(taken.size(), c.absoluteDeviation()), points,
                   c.maxInterval());
    EXPECT_EQ(compressor.samples(), taken.size());
    EXPECT_EQ(compressor.skipped(), raw.size() - taken.size());
    EXPECT_EQ(compressor.points(), points.size());
    if (method == MHistoryCompression::None) {
        EXPECT_EQ(points, taken);
    }
}

std::string caseName(const testing::TestParamInfo<Case> &info)
{
    // Indexed by the method's enum value, so the order must follow the enum. gtest takes only
    // letters, digits and underscores in names, hence "door" and not the hyphenated name.
    static const char *const methods[] = {"none", "deadband", "door"};
    const auto &[signal, method, deviation, intervals] = info.param;
    return std::string(signal.name) + "_" + methods[method] + "_" + deviation.name +
           (intervals ? "_intervals" : "");
}

INSTANTIATE_TEST_SUITE_P(Signals, CompressionGuarantee,
                         testing::Combine(testing::ValuesIn(signalList),
                                          testing::Values(MHistoryCompression::None,
                                                          MHistoryCompression::Deadband,
                                                          MHistoryCompression::SwingingDoor),
                                          testing::ValuesIn(deviationList), testing::Bool()),
                         caseName);

// What compression is for: few points where the signal is simple.
TEST(Compression, StoresFewPointsOfSimpleSignals)
{
    const Deviation small = deviationList[1];
    for (auto method : {MHistoryCompression::Deadband, MHistoryCompression::SwingingDoor}) {
        // Even with a deviation of 0 a constant signal needs just its first and last samples.
        MHistoryCompressor flat(setting(method, deviationList[0], false));
        EXPECT_EQ(compress(flat, constant()).size(), 2) << "constant, method " << method;
        MHistoryCompressor stepped(setting(method, small, false));
        // Each step stores at most its two corners.
        EXPECT_LE(compress(stepped, steps()).size(), 2 * 60) << "steps, method " << method;
    }
    MHistoryCompressor line(setting(MHistoryCompression::SwingingDoor, small, false));
    EXPECT_EQ(compress(line, ramp()).size(), 2);
    // A band of 2.5 around the last point holds 20 samples of the ramp.
    MHistoryCompressor banded(setting(MHistoryCompression::Deadband, deviationList[2], false));
    EXPECT_LE(compress(banded, ramp()).size(), signalLength / 20 + 2);
}

// The deadband keeps samples within half the deviation of the last point.
TEST(Compression, DeadbandUsesHalfTheDeviation)
{
    // Half is enough for the full guarantee: a dropped sample and the line beside it both stay in
    // the band, so they differ by 2.0 at most. Here the line from 10.0 to 9.0 is at 9.5 at time
    // 1000, 1.5 away from the dropped 11.0.
    MHistoryCompression c;
    c.setMethod(MHistoryCompression::Deadband);
    c.setDeviation(2.0);
    MHistoryCompressor compressor(c);
    Samples points;
    for (const auto &s : {sample(0, 10.0), sample(1000, 11.0), sample(2000, 9.0),
                          sample(3000, 11.5), sample(4000, 11.5)})
        ASSERT_TRUE(compressor.add(s, points));
    // 11.0 and 9.0 are within 1 of 10; 11.5 leaves the band, so 9.0 before it is a point;
    // 11.5 is outside the band around 9.0 as well, so the sample after it makes it a point.
    EXPECT_EQ(points, Samples({sample(0, 10.0), sample(2000, 9.0), sample(3000, 11.5)}));
    EXPECT_EQ(compressor.held(), sample(4000, 11.5));
}

// The maximum interval, each case by hand: the times of a constant signal and the points
// stored before the flush.
struct IntervalCase
{
    const char *name;
    QVector<qint64> times;
    QVector<qint64> points;
    qint64 held; // -1: none
};

void PrintTo(const IntervalCase &c, std::ostream *os)
{
    *os << c.name;
}

class MaximumInterval
    : public testing::TestWithParam<std::tuple<IntervalCase, MHistoryCompression::Method>>
{
};

TEST_P(MaximumInterval, StoresTheSampleItReaches)
{
    const auto &[c, method] = GetParam();
    MHistoryCompression setting;
    setting.setMethod(method);
    // The value never changes, so the deviation closes nothing and the points after the first come
    // from the interval alone.
    setting.setDeviation(1.0);
    setting.setMaxInterval(5000);
    MHistoryCompressor compressor(setting);
    Samples points;
    for (qint64 t : c.times)
        ASSERT_TRUE(compressor.add(sample(t, 3.0), points));
    QVector<qint64> times;
    for (const MHistorySample &p : points)
        times.append(p.time);
    EXPECT_EQ(times, c.points);
    EXPECT_EQ(compressor.hasHeld() ? compressor.held().time : -1, c.held);
}

// The distance counts from the last point. In "exactly" 5000 is 5000 after 0 and becomes a point,
// and 6000 is held. In "one_after" 5001 is stored but 4000 is not, as only 1001 lies between them.
// In "gap" 2000 to 9000 is 7000, above the maximum, so both ends are stored. In "each_interval"
// the count starts again at 5000 and so reaches 10000.
INSTANTIATE_TEST_SUITE_P(
    Edges, MaximumInterval,
    testing::Combine(
        testing::Values(
            IntervalCase{"exactly", {0, 1000, 2000, 3000, 4000, 5000, 6000}, {0, 5000}, 6000},
            IntervalCase{"one_before", {0, 1000, 2000, 3000, 4000, 4999}, {0}, 4999},
            IntervalCase{"one_after", {0, 1000, 2000, 3000, 4000, 5001}, {0, 5001}, -1},
            IntervalCase{"exactly_alone", {0, 5000}, {0, 5000}, -1},
            IntervalCase{"gap", {0, 1000, 2000, 9000, 10000}, {0, 2000, 9000}, 10000},
            IntervalCase{"gap_one_after", {0, 5001, 6000}, {0, 5001}, 6000},
            IntervalCase{
                "each_interval", {0, 2500, 5000, 7500, 10000, 12500}, {0, 5000, 10000}, 12500}),
        testing::Values(MHistoryCompression::Deadband, MHistoryCompression::SwingingDoor)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == MHistoryCompression::Deadband ? "_deadband" : "_door");
    });

// A restart: the first compressor's tail is stored as a point, a second one resumes from it
// (or from the last point when nothing was held) and the guarantee holds over the whole run.
TEST(Compression, ResumeAfterARestartKeepsTheGuarantee)
{
    for (const Signal &signal : signalList) {
        for (auto method : {MHistoryCompression::Deadband, MHistoryCompression::SwingingDoor}) {
            const MHistoryCompression c = setting(method, deviationList[1], true);
            const Samples raw = signal.make();
            // A cut at 1 leaves just the first sample, which is a point at once, so nothing is
            // held and points.last() still exists.
            for (int cut : {1, 7, signalLength / 2}) {
                MHistoryCompressor first(c);
                Samples points;
                for (int i = 0; i < cut; ++i)
                    ASSERT_TRUE(first.add(raw[i], points));
                if (first.hasHeld())
                    points.append(first.held());
                const MHistorySample last = points.last();
                MHistoryCompressor second(c);
                second.resume(last);
                EXPECT_FALSE(second.add(last, points)) << "a sample at the resumed time";
                points += compress(second, raw.mid(cut));
                // Reckoned over the uncut signal: the point resumed from is the last sample taken
                // before the cut, so the second compressor must go on measuring the minimum
                // interval from it.
                const Samples taken = takenOf(raw, c.minInterval());
                SCOPED_TRACE(std::string(signal.name) + ", cut at " + std::to_string(cut));
                checkGuarantee(taken, QVector<double>(taken.size(), c.absoluteDeviation()), points,
                               c.maxInterval());
            }
        }
    }
}

// A point to resume from that no writer would have stored starts afresh after its time.
TEST(Compression, ResumeFromAnUnusablePoint)
{
    MHistoryCompression c;
    c.setMethod(MHistoryCompression::SwingingDoor);
    c.setDeviation(1.0);
    MHistoryCompressor compressor(c);
    // The value cannot start a line, but the time still counts: 5000 is refused, 6000 becomes the
    // first point and 7000 is held.
    compressor.resume(sample(5000, std::numeric_limits<double>::quiet_NaN()));
    Samples points;
    EXPECT_FALSE(compressor.add(sample(5000, 1.0), points));
    ASSERT_TRUE(compressor.add(sample(6000, 1.0), points));
    ASSERT_TRUE(compressor.add(sample(7000, 1.0), points));
    EXPECT_EQ(points, Samples({sample(6000, 1.0)}));
}

// The setting changed twice on the way: the held sample becomes a point each time, and each
// sample keeps the deviation in force when it was taken.
TEST(Compression, SettingChangedMidStream)
{
    for (const Signal &signal : signalList) {
        const Samples raw = signal.make();
        const MHistoryCompression settings[] = {
            setting(MHistoryCompression::SwingingDoor, deviationList[1], false),
            setting(MHistoryCompression::Deadband, deviationList[2], false),
            setting(MHistoryCompression::SwingingDoor, deviationList[3], false)};
        MHistoryCompressor compressor(settings[0]);
        Samples points;
        QVector<double> deviations;
        for (int i = 0; i < raw.size(); ++i) {
            // Splits the 2000 samples into thirds: 3 * 666 / 2000 is 0 and 3 * 667 / 2000 is 1, so
            // the setting changes at samples 667 and 1334.
            const int phase = int(3 * i / raw.size());
            if (i > 0 && phase != int(3 * (i - 1) / raw.size())) {
                const bool held = compressor.hasHeld();
                const MHistorySample tail = compressor.held();
                // setCompression() has no list to append to, so a held sample stays held and goes
                // into `points` with the next add().
                compressor.setCompression(settings[phase]);
                EXPECT_EQ(compressor.compression(), settings[phase]);
                EXPECT_EQ(compressor.hasHeld(), held) << "the held sample is handed out later";
                ASSERT_TRUE(compressor.add(raw[i], points));
                if (held) {
                    EXPECT_TRUE(points.contains(tail)) << signal.name << " at " << tail.time;
                }
            } else {
                ASSERT_TRUE(compressor.add(raw[i], points));
            }
            // Sample i was added after the change, so it counts under the new deviation: 0.1, then
            // 5.0, then 4.0.
            deviations.append(settings[phase].absoluteDeviation());
        }
        compressor.flush(points);
        SCOPED_TRACE(signal.name);
        // These settings have no intervals, so each raw sample is taken and the indexes of `raw`
        // and `deviations` agree; 0 turns the interval checks off.
        checkGuarantee(raw, deviations, points, 0);
    }
}

// A refused sample changes nothing: the run gives the points it gives without it.
TEST(Compression, RefusedSamplesChangeNothing)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Samples raw = noisySine();
    for (auto method : {MHistoryCompression::None, MHistoryCompression::Deadband,
                        MHistoryCompression::SwingingDoor}) {
        const MHistoryCompression c = setting(method, deviationList[1], true);
        MHistoryCompressor plain(c);
        const Samples expected = compress(plain, raw);
        MHistoryCompressor compressor(c);
        Samples points;
        for (int i = 0; i < raw.size(); ++i) {
            ASSERT_TRUE(compressor.add(raw[i], points));
            const bool held = compressor.hasHeld();
            const MHistorySample tail = compressor.held();
            const auto had = points.size();
            const qint64 samples = compressor.samples();
            const qint64 skipped = compressor.skipped();
            // The first two break the time order, the next three are not finite, and the last has
            // a quality beyond those the signals use. Half the raw samples are left out for the
            // minimum interval, and repeating the time of such a sample is refused too: order is
            // kept against samples left out, not just those taken. A sample that is merely too
            // soon makes add() return true, so refusal has to come before the interval.
            const MHistorySample bad[] = {sample(raw[i].time, raw[i].value + 1.0),
                                          sample(raw[i].time - 1, 0.0),
                                          sample(raw[i].time + 1, nan),
                                          sample(raw[i].time + 1, inf),
                                          sample(raw[i].time + 1, -inf),
                                          sample(raw[i].time + 1, 1.0, MHistorySample::Quality(3))};
            for (const MHistorySample &s : bad)
                EXPECT_FALSE(compressor.add(s, points)) << "at " << s.time;
            ASSERT_EQ(points.size(), had);
            EXPECT_EQ(compressor.hasHeld(), held);
            EXPECT_EQ(compressor.held(), tail);
            EXPECT_EQ(compressor.samples(), samples);
            EXPECT_EQ(compressor.skipped(), skipped);
        }
        compressor.flush(points);
        EXPECT_EQ(points, expected) << "method " << method;
    }
}

// A sample of another quality is taken even when it comes sooner than the minimum interval.
TEST(Compression, QualityChangeBeatsTheMinimumInterval)
{
    MHistoryCompression c;
    c.setMethod(MHistoryCompression::SwingingDoor);
    c.setDeviation(10.0);
    c.setMinInterval(1000);
    MHistoryCompressor compressor(c);
    Samples points;
    // 400 is too close to 0, and 900 too close to 500. 500 is taken for its quality and is a
    // point, as a change makes both its sides points; 1500 is exactly 1000 after it, so it is
    // taken and held.
    for (const auto &s :
         {sample(0, 1.0), sample(400, 1.0), sample(500, 2.0, MHistorySample::Bad),
          sample(900, 2.0, MHistorySample::Bad), sample(1500, 2.0, MHistorySample::Bad)})
        ASSERT_TRUE(compressor.add(s, points));
    EXPECT_EQ(points, Samples({sample(0, 1.0), sample(500, 2.0, MHistorySample::Bad)}));
    EXPECT_EQ(compressor.skipped(), 2);
    EXPECT_EQ(compressor.held(), sample(1500, 2.0, MHistorySample::Bad));
}

// Times at the ends of the 64-bit range neither overflow nor break the order.
TEST(Compression, TimesAtTheEndsOfTheRange)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    MHistoryCompression c;
    c.setMethod(MHistoryCompression::SwingingDoor);
    c.setDeviation(1.0);
    c.setMaxInterval(1000);
    MHistoryCompressor compressor(c);
    Samples points;
    // From the lowest time to 0 is 2^63, one more than a signed 64-bit number holds, so a plain
    // subtraction would overflow. Both steps are longer than the maximum interval, so the three
    // samples are points.
    ASSERT_TRUE(compressor.add(sample(lowest, 1.0), points));
    ASSERT_TRUE(compressor.add(sample(0, 1.0), points));
    ASSERT_TRUE(compressor.add(sample(highest, 1.0), points));
    EXPECT_FALSE(compressor.add(sample(highest, 1.0), points));
    EXPECT_EQ(points, Samples({sample(lowest, 1.0), sample(0, 1.0), sample(highest, 1.0)}));
}

} // namespace
