// How many bytes a stored point of the history takes on disk, levels included: 200,000 points
// as a compression stores them (a random walk, one point every 5 to 15 s, 10 s on average, or
// every 30 to 90 s, 60 s on average: the argument) written through MSqlHistory::write in
// batches of 4,096 points, to one tag. Reported per point (counter bytes_per_point) as the
// growth of what the history takes over its empty tables, and of that the raw rows alone
// with their index (row_bytes_per_point; the rest is the levels and the tag's row):
// - SQLite: the database file's size (page count times page size) on a file in the temporary
//   folder;
// - PostgreSQL: pg_total_relation_size summed over the history's tables, their partitions,
//   indexes and TOAST (the table, its monthly partitions, the three levels, tags, sources,
//   meta). PostgreSQL runs when KELVORA_BENCH_PG holds a connection text
//   (postgresql://user:password@/database?host=...&port=...); the benchmark makes tables
//   named bench_size* there. Without it only SQLite runs.
// The time is that of the writes, for scale only; the figure of interest is the counter.
#include <sql/mhistorybatch.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int points = 200000;
constexpr int batchPoints = 4096;
constexpr qint64 start = 1798761600000; // 2027-01-01T00:00:00Z
const QString table = QStringLiteral("bench_size");

struct Backend
{
    QString connection;
    bool postgres = false;
};

Backend sqlite()
{
    return {QDir::tempPath() + QStringLiteral("/kelvora-historysize-bench.db"), false};
}

Backend postgres()
{
    return {qEnvironmentVariable("KELVORA_BENCH_PG"), true};
}

// The points of the tag: a random walk at irregular times, average spacing `meanSeconds`.
QVector<MHistorySample> walk(int meanSeconds)
{
    QRandomGenerator random(7);
    QVector<MHistorySample> samples;
    samples.reserve(points);
    qint64 t = start;
    double value = 50.0;
    for (int i = 0; i < points; ++i) {
        t += 1000 * (meanSeconds / 2 + qint64(random.bounded(meanSeconds + 1)));
        value += random.generateDouble() - 0.5;
        samples.append({t, value, MHistorySample::Good});
    }
    return samples;
}

bool exec(const MSqlDataAgent &agent, const QString &statement, qint64 *number = nullptr)
{
    QSqlQuery query(agent.database());
    if (!query.exec(statement)) {
        std::fprintf(stderr, "historysize_bench: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    if (number)
        *number = query.next() ? query.value(0).toLongLong() : -1;
    return true;
}

// Drops what an earlier round left, partitions first.
bool dropTables(const MSqlDataAgent &agent, bool postgres)
{
    const QStringList suffixes{QString(),
                               QStringLiteral("_minute"),
                               QStringLiteral("_hour"),
                               QStringLiteral("_day"),
                               QStringLiteral("_tags"),
                               QStringLiteral("_sources"),
                               QStringLiteral("_meta"),
                               QStringLiteral("_compression")};
    for (const QString &suffix : suffixes) {
        const QString drop = QStringLiteral("DROP TABLE IF EXISTS %1%2%3")
                                 .arg(table, suffix, postgres ? QStringLiteral(" CASCADE") : "");
        if (!exec(agent, drop))
            return false;
    }
    return true;
}

// What the raw rows take (the table, its partitions and its index), in bytes.
bool rowBytes(const MSqlDataAgent &agent, bool postgres, qint64 &bytes)
{
    if (!postgres) {
        return exec(
            agent,
            QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name IN ('%1', '%1_range')")
                .arg(table),
            &bytes);
    }
    return exec(agent,
                QStringLiteral("SELECT sum(pg_total_relation_size(c.oid)) FROM pg_class c "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE n.nspname = current_schema() AND c.relkind = 'r' "
                               "AND (c.relname = '%1' OR c.relname LIKE '%1\\_p%')")
                    .arg(table),
                &bytes);
}

// What the history takes, in bytes.
bool historyBytes(const MSqlDataAgent &agent, bool postgres, qint64 &bytes)
{
    if (!postgres) {
        qint64 pages = 0;
        qint64 pageSize = 0;
        return exec(agent, QStringLiteral("PRAGMA page_count"), &pages) &&
               exec(agent, QStringLiteral("PRAGMA page_size"), &pageSize) &&
               (bytes = pages * pageSize) > 0;
    }
    return exec(agent,
                QStringLiteral("SELECT sum(pg_total_relation_size(c.oid)) FROM pg_class c "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'm') "
                               "AND c.relname LIKE '%1%'")
                    .arg(table),
                &bytes);
}

bool writeAll(MSqlHistory &history, const QVector<MHistorySample> &samples)
{
    for (int i = 0; i < samples.size(); i += batchPoints) {
        MHistoryBatch batch;
        const QVector<MHistorySample> part = samples.mid(i, batchPoints);
        batch.addPoints(QStringLiteral("tank"), part);
        batch.addSamples(QStringLiteral("tank"), part.size());
        if (!history.write(batch))
            return false;
    }
    return true;
}

void StoredPointSize(benchmark::State &state, Backend (*backend)())
{
    const Backend b = backend();
    if (!b.postgres)
        QFile::remove(b.connection);
    MSqlDataAgent agent;
    if (!agent.Connect(b.connection)) {
        state.SkipWithError(qPrintable(agent.errorString()));
        return;
    }
    const QVector<MHistorySample> samples = walk(int(state.range(0)));
    double perPoint = 0;
    double rowsPerPoint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MSqlHistory history(agent, table);
        qint64 empty = 0;
        if (!dropTables(agent, b.postgres) || !history.create() ||
            !historyBytes(agent, b.postgres, empty)) {
            state.SkipWithError(qPrintable(agent.errorString()));
            return;
        }
        state.ResumeTiming();
        if (!writeAll(history, samples)) {
            state.SkipWithError(qPrintable(agent.errorString()));
            return;
        }
        state.PauseTiming();
        qint64 full = 0;
        qint64 rows = 0;
        if (!historyBytes(agent, b.postgres, full) || !rowBytes(agent, b.postgres, rows))
            state.SkipWithError("size not read");
        perPoint = double(full - empty) / points;
        rowsPerPoint = double(rows) / points;
        state.ResumeTiming();
    }
    state.counters["bytes_per_point"] = perPoint;
    state.counters["row_bytes_per_point"] = rowsPerPoint;
    state.SetItemsProcessed(state.iterations() * points);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("StoredPointSize/SQLite", StoredPointSize, sqlite)
        ->Arg(10)
        ->Arg(60)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    if (!qEnvironmentVariableIsEmpty("KELVORA_BENCH_PG")) {
        benchmark::RegisterBenchmark("StoredPointSize/PostgreSQL", StoredPointSize, postgres)
            ->Arg(10)
            ->Arg(60)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    } else {
        std::fprintf(stderr,
                     "historysize_bench: KELVORA_BENCH_PG not set, PostgreSQL not measured\n");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
