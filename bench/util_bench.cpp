// Time conversion against Qt's own QDateTime conversions on the same values.
#include "util/mtimeconvert.h"

#include <QDateTime>
#include <QVector>
#include <benchmark/benchmark.h>

namespace {

const QString secondFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString millisecondFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// Second times spread over the range of the encoding, fixed so that every run sees the same.
QVector<unsigned int> instants()
{
    QVector<unsigned int> values;
    for (unsigned int i = 0; i < 256; ++i)
        values.append(i * 16777213u + 12345u);
    return values;
}

QStringList texts(const QString &format, int millisecondsStep)
{
    QStringList result;
    int ms = 0;
    for (unsigned int s : instants()) {
        result.append(QDateTime::fromMSecsSinceEpoch(qint64(s) * 1000 + ms).toString(format));
        ms = (ms + millisecondsStep) % 1000;
    }
    return result;
}

void StimeToString(benchmark::State &state)
{
    const QVector<unsigned int> values = instants();
    QString text;
    int i = 0;
    for (auto _ : state) {
        MTimeConvert::stime_to_string(values[i++ & 255], text);
        benchmark::DoNotOptimize(text);
    }
}

void QtSecsToString(benchmark::State &state)
{
    const QVector<unsigned int> values = instants();
    QString text;
    int i = 0;
    for (auto _ : state) {
        text = QDateTime::fromSecsSinceEpoch(values[i++ & 255]).toString(secondFormat);
        benchmark::DoNotOptimize(text);
    }
}

void StringToStime(benchmark::State &state)
{
    const QStringList values = texts(secondFormat, 0);
    unsigned int seconds = 0;
    int i = 0;
    for (auto _ : state) {
        MTimeConvert::string_to_stime(values[i++ & 255], seconds);
        benchmark::DoNotOptimize(seconds);
    }
}

void QtStringToSecs(benchmark::State &state)
{
    const QStringList values = texts(secondFormat, 0);
    qint64 seconds = 0;
    int i = 0;
    for (auto _ : state) {
        seconds = QDateTime::fromString(values[i++ & 255], secondFormat).toSecsSinceEpoch();
        benchmark::DoNotOptimize(seconds);
    }
}

void TimeToString(benchmark::State &state)
{
    const QVector<unsigned int> values = instants();
    QString text;
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 255;
        MTimeConvert::time_to_string(quint64(values[k]) * 1000 + quint64(k) * 3, text,
                                     &millisecondFormat);
        benchmark::DoNotOptimize(text);
    }
}

void QtMSecsToString(benchmark::State &state)
{
    const QVector<unsigned int> values = instants();
    QString text;
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 255;
        text = QDateTime::fromMSecsSinceEpoch(qint64(values[k]) * 1000 + k * 3)
                   .toString(millisecondFormat);
        benchmark::DoNotOptimize(text);
    }
}

void StringToTime(benchmark::State &state)
{
    const QStringList values = texts(millisecondFormat, 3);
    quint64 milliseconds = 0;
    int i = 0;
    for (auto _ : state) {
        MTimeConvert::string_to_time(values[i++ & 255], milliseconds, &millisecondFormat);
        benchmark::DoNotOptimize(milliseconds);
    }
}

void QtStringToMSecs(benchmark::State &state)
{
    const QStringList values = texts(millisecondFormat, 3);
    qint64 milliseconds = 0;
    int i = 0;
    for (auto _ : state) {
        milliseconds =
            QDateTime::fromString(values[i++ & 255], millisecondFormat).toMSecsSinceEpoch();
        benchmark::DoNotOptimize(milliseconds);
    }
}

} // namespace

BENCHMARK(StimeToString);
BENCHMARK(QtSecsToString);
BENCHMARK(StringToStime);
BENCHMARK(QtStringToSecs);
BENCHMARK(TimeToString);
BENCHMARK(QtMSecsToString);
BENCHMARK(StringToTime);
BENCHMARK(QtStringToMSecs);

BENCHMARK_MAIN();
