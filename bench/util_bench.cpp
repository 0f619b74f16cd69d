// Time conversion against Qt's own QDateTime conversions on the same values.
#include "util/mtimeconvert.h"

#include <QDateTime>
#include <QVector>
#include <benchmark/benchmark.h>

namespace {

// The stime conversions are given no format, so their input texts, made with this one, have to
// match what they expect.
const QString secondFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// A named object because the MTimeConvert calls take its address.
const QString millisecondFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// 256 millisecond times spread over the range of second times, the same in every run.
const QVector<qint64> &instants()
{
    // Built on the first call, which happens before the timed loop.
    static const QVector<qint64> values = [] {
        QVector<qint64> v;
        // The largest value, 255 * 16777213 + 12345 = 4278201660, still fits 32 unsigned bits, so
        // nothing wraps. The added i * 3 is at most 765 ms and never reaches the next second; i =
        // 1 gives 16789558003.
        for (unsigned int i = 0; i < 256; ++i)
            v.append(qint64(i * 16777213u + 12345u) * 1000 + i * 3);
        return v;
    }();
    return values;
}

// The same instants as local-time text in the format.
QStringList texts(const QString &format)
{
    QStringList result;
    // With secondFormat the milliseconds are lost, so those texts name whole seconds.
    for (qint64 ms : instants())
        result.append(QDateTime::fromMSecsSinceEpoch(ms).toString(format));
    return result;
}

// Runs the conversion on the 256 inputs in turn.
template <typename Input, typename Convert>
void cycle(benchmark::State &state, const Input &inputs, Convert convert)
{
    int i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 255 to 0 and relies on exactly 256 inputs.
        auto result = convert(inputs[i++ & 255]);
        benchmark::DoNotOptimize(result);
    }
}

void StimeToString(benchmark::State &state)
{
    // The division gives whole seconds up to 4278201660, which needs the unsigned type.
    cycle(state, instants(), [](qint64 ms) {
        QString text;
        MTimeConvert::stime_to_string(unsigned(ms / 1000), text);
        return text;
    });
}

void QtSecsToString(benchmark::State &state)
{
    cycle(state, instants(), [](qint64 ms) {
        return QDateTime::fromSecsSinceEpoch(ms / 1000).toString(secondFormat);
    });
}

void StringToStime(benchmark::State &state)
{
    // The texts are made before cycle starts and live until it returns, so producing them is not
    // timed.
    cycle(state, texts(secondFormat), [](const QString &text) {
        unsigned int seconds = 0;
        MTimeConvert::string_to_stime(text, seconds);
        return seconds;
    });
}

void QtStringToSecs(benchmark::State &state)
{
    cycle(state, texts(secondFormat), [](const QString &text) {
        return QDateTime::fromString(text, secondFormat).toSecsSinceEpoch();
    });
}

void TimeToString(benchmark::State &state)
{
    cycle(state, instants(), [](qint64 ms) {
        QString text;
        MTimeConvert::time_to_string(quint64(ms), text, &millisecondFormat);
        return text;
    });
}

void QtMSecsToString(benchmark::State &state)
{
    cycle(state, instants(),
          [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(millisecondFormat); });
}

void StringToTime(benchmark::State &state)
{
    cycle(state, texts(millisecondFormat), [](const QString &text) {
        quint64 milliseconds = 0;
        MTimeConvert::string_to_time(text, milliseconds, &millisecondFormat);
        return milliseconds;
    });
}

void QtStringToMSecs(benchmark::State &state)
{
    cycle(state, texts(millisecondFormat), [](const QString &text) {
        return QDateTime::fromString(text, millisecondFormat).toMSecsSinceEpoch();
    });
}

} // namespace

// Each conversion is registered right before its Qt counterpart, which puts the two results next
// to each other in the report.
BENCHMARK(StimeToString);
BENCHMARK(QtSecsToString);
BENCHMARK(StringToStime);
BENCHMARK(QtStringToSecs);
BENCHMARK(TimeToString);
BENCHMARK(QtMSecsToString);
BENCHMARK(StringToTime);
BENCHMARK(QtStringToMSecs);

BENCHMARK_MAIN();
