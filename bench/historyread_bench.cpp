// A year of one tag's history read into a 1,000-pixel trend, on SQLite and PostgreSQL: read()
// and readExtremes() against a bare forward-only loop over the year's hour rows (the least a
// read through the levels reads), in the same run.
//
// The history stands for a year of 1 Hz samples of which a compression kept every tenth
// (3,153,600 points): a daily ramp with a pseudo-random ripple (a multiplicative hash of the
// sample number), so that the extremes fall anywhere in a column. The points are made by SQL
// from a series and the minute, hour and day levels by SQL from the points, in one
// transaction, once per process: the first read of a backend pays for it, not the measured
// ones. The goal is under 100 ms for a read on each backend.
//
// SQLite runs on a file in the temporary folder. PostgreSQL runs when KELVORA_BENCH_PG holds
// a connection text (postgresql://user:password@/database?host=...&port=...); the benchmark
// fills the tables bench_year* there. Without it only SQLite runs.
#include <sql/mhistorysample.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr qint64 yearStart = 1735689600000; // 2025-01-01T00:00:00Z
constexpr qint64 yearMs = 365LL * 86400000;
constexpr int storedPoints = 365 * 86400 / 10;
constexpr int trendColumns = 1000;
const QString table = QStringLiteral("bench_year");
const QString tag = QStringLiteral("TANK.LEVEL");

void run(const MSqlDataAgent &agent, const QString &statement)
{
    QSqlQuery query(agent.database());
    if (!query.exec(statement)) {
        std::fprintf(stderr, "historyread_bench: %s\n", qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

// The statement that builds the level table `level` of `unit` ms from the rows of `source`:
// the points when `sourceUnit` is 0, else the rows of the finer level of that unit. PostgreSQL
// picks each extreme's row with DISTINCT ON; SQLite takes the bare column of a MIN() or MAX()
// query from the row that holds the extreme.
QString levelStatement(bool postgres, const QString &source, const QString &level, qint64 unit,
                       qint64 sourceUnit)
{
    const bool fromPoints = sourceUnit == 0;
    const QString b = fromPoints ? QStringLiteral("t / %1").arg(unit)
                                 : QStringLiteral("b / %1").arg(unit / sourceUnit);
    const QString first = fromPoints ? QStringLiteral("t") : QStringLiteral("tmin");
    const QString last = fromPoints ? QStringLiteral("t") : QStringLiteral("tmax");
    const QString low = fromPoints ? QStringLiteral("t") : QStringLiteral("tlow");
    const QString high = fromPoints ? QStringLiteral("t") : QStringLiteral("thigh");
    const QString vlow = fromPoints ? QStringLiteral("value") : QStringLiteral("vmin");
    const QString vhigh = fromPoints ? QStringLiteral("value") : QStringLiteral("vmax");
    QString lows;
    QString highs;
    if (postgres) {
        lows = QStringLiteral("SELECT DISTINCT ON (tag, %1) tag, %1 AS b, %2 AS v, %3 AS x FROM %4 "
                              "ORDER BY tag, %1, %2, %3")
                   .arg(b, vlow, low, source);
        highs = QStringLiteral("SELECT DISTINCT ON (tag, %1) tag, %1 AS b, %2 AS v, %3 AS x FROM "
                               "%4 ORDER BY tag, %1, %2 DESC, %3")
                    .arg(b, vhigh, high, source);
    } else {
        lows = QStringLiteral("SELECT tag, %1 AS b, MIN(%2) AS v, %3 AS x FROM %4 GROUP BY tag, %1")
                   .arg(b, vlow, low, source);
        highs =
            QStringLiteral("SELECT tag, %1 AS b, MAX(%2) AS v, %3 AS x FROM %4 GROUP BY tag, %1")
                .arg(b, vhigh, high, source);
    }
    return QStringLiteral("INSERT INTO %1 (tag, b, tmin, tmax, vmin, vmax, tlow, thigh) SELECT "
                          "s.tag, s.b, s.tmin, s.tmax, l.v, h.v, l.x, h.x FROM (SELECT tag, %2 "
                          "AS b, MIN(%3) AS tmin, MAX(%4) AS tmax FROM %5 GROUP BY tag, %2) s "
                          "JOIN (%6) l ON l.tag = s.tag AND l.b = s.b JOIN (%7) h ON h.tag = "
                          "s.tag AND h.b = s.b")
        .arg(level, b, first, last, source, lows, highs);
}

// One connected agent per backend with its year built, once; released before main returns,
// while Qt SQL is still there.
std::unique_ptr<MSqlDataAgent> agents[2];

MSqlDataAgent &agentFor(const QString &connection, bool postgres)
{
    std::unique_ptr<MSqlDataAgent> &agent = agents[postgres ? 1 : 0];
    if (agent)
        return *agent;
    agent = std::make_unique<MSqlDataAgent>();
    if (!agent->Connect(connection)) {
        std::fprintf(stderr, "historyread_bench: %s\n", qPrintable(agent->errorString()));
        std::exit(1);
    }
    for (const char *suffix : {"", "_minute", "_hour", "_day", "_tags", "_sources", "_meta"})
        run(*agent, QStringLiteral("DROP TABLE IF EXISTS %1%2").arg(table, QLatin1String(suffix)));
    MSqlHistory history(*agent, table);
    if (!history.create()) {
        std::fprintf(stderr, "historyread_bench: %s\n", qPrintable(agent->errorString()));
        std::exit(1);
    }
    const QString series =
        postgres ? QStringLiteral("SELECT g FROM generate_series(CAST(0 AS BIGINT), %1) g")
                 : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g + 1 FROM s "
                                  "WHERE g < %1) SELECT g FROM s");
    QSqlDatabase db = agent->database();
    if (!db.transaction()) {
        std::fprintf(stderr, "historyread_bench: %s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
    // Every tenth second: a ramp over each day plus a ripple of up to 5 from a hash.
    run(*agent, QStringLiteral("INSERT INTO %1 (tag, t, value, quality) SELECT '%2', %3 + g * "
                               "10000, (g %% 8640) * 0.01 + ((g * 2654435761) %% 1000) * 0.005, 0 "
                               "FROM (%4) q")
                    .arg(table, tag)
                    .arg(yearStart)
                    .arg(series.arg(storedPoints - 1))
                    .replace(QStringLiteral("%%"), QStringLiteral("%")));
    const QString minutes = table + QStringLiteral("_minute");
    const QString hours = table + QStringLiteral("_hour");
    const QString days = table + QStringLiteral("_day");
    QStringList statements;
    statements << levelStatement(postgres, table, minutes, 60000, 0)
               << levelStatement(postgres, minutes, hours, 3600000, 60000)
               << levelStatement(postgres, hours, days, 86400000, 3600000);
    for (const QString &statement : statements)
        run(*agent, statement);
    if (!db.commit()) {
        std::fprintf(stderr, "historyread_bench: %s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
    run(*agent,
        postgres ? QStringLiteral("VACUUM ANALYZE %1, %2, %3, %4").arg(table, minutes, hours, days)
                 : QStringLiteral("ANALYZE"));
    return *agent;
}

MSqlDataAgent &sqlite()
{
    return agentFor(QDir::tempPath() + QStringLiteral("/kelvora-historyread-bench.db"), false);
}

MSqlDataAgent &postgres()
{
    return agentFor(qEnvironmentVariable("KELVORA_BENCH_PG"), true);
}

void HistoryYearRead(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlHistory history(backend(), table);
    for (auto _ : state) {
        bool ok = false;
        const QVector<QPointF> points =
            history.read(tag, yearStart, yearStart + yearMs - 1, trendColumns, &ok);
        if (!ok || points.size() < trendColumns)
            state.SkipWithError(qPrintable(backend().errorString()));
        benchmark::DoNotOptimize(points.data());
    }
}

void HistoryYearExtremes(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlHistory history(backend(), table);
    for (auto _ : state) {
        bool ok = false;
        const QVector<MHistorySample> points =
            history.readExtremes(tag, yearStart, yearStart + yearMs - 1, trendColumns, &ok);
        if (!ok || points.size() < trendColumns)
            state.SkipWithError(qPrintable(backend().errorString()));
        benchmark::DoNotOptimize(points.data());
    }
}

// The baseline: the year's 8,760 hour rows through a forward-only query, each value taken.
void BareHourRows(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlDataAgent &agent = backend();
    for (auto _ : state) {
        QSqlQuery query(agent.database());
        query.setForwardOnly(true);
        double sum = 0;
        int rows = 0;
        if (!query.exec(QStringLiteral("SELECT b, tmin, tmax, tlow, thigh, vmin, vmax FROM %1_hour "
                                       "WHERE tag = '%2' AND b >= %3 AND b <= %4")
                            .arg(table, tag)
                            .arg(yearStart / 3600000)
                            .arg((yearStart + yearMs - 1) / 3600000)))
            state.SkipWithError(qPrintable(query.lastError().text()));
        while (query.next()) {
            for (int c = 0; c < 7; ++c)
                sum += query.value(c).toDouble();
            ++rows;
        }
        if (rows != 365 * 24)
            state.SkipWithError("the hour rows are not the year's");
        benchmark::DoNotOptimize(sum);
    }
}

void registerBackend(const char *name, MSqlDataAgent &(*backend)())
{
    const std::string suffix = std::string("/") + name;
    benchmark::RegisterBenchmark(("HistoryYearRead" + suffix).c_str(), HistoryYearRead, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HistoryYearExtremes" + suffix).c_str(), HistoryYearExtremes,
                                 backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BareHourRows" + suffix).c_str(), BareHourRows, backend)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerBackend("SQLite", sqlite);
    if (!qEnvironmentVariableIsEmpty("KELVORA_BENCH_PG"))
        registerBackend("PostgreSQL", postgres);
    else
        std::fprintf(stderr,
                     "historyread_bench: KELVORA_BENCH_PG not set, PostgreSQL not measured\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto &agent : agents)
        agent.reset();
    return 0;
}
