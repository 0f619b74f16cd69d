// The SQL agent against bare Qt SQL on the same rows, in the same run: QueryData of 100,000
// rows of 8 columns against a forward-only QSqlQuery loop into QVariants, readRows of the same
// rows (one at a time, converted to their fields) against a forward-only loop that keeps only
// the current row, UpdateData of 10,000
// changed records against a prepared statement in one transaction, and a history read of
// 1,000,000 samples for a 1,000-pixel trend against reading every sample. The samples are
// written by SQL and summarized with MSqlHistory::summarize, as append would keep them. An
// append of 200,000 samples against a prepared INSERT run once per sample in one transaction,
// into a history table of its own that each round empties first.
//
// SQLite runs on a file in the temporary folder. PostgreSQL runs when KELVORA_BENCH_PG holds
// a connection text (postgresql://user:password@/database?host=...&port=...); the benchmark
// fills tables named bench_* there. Without it only SQLite runs.
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointF>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Times MSqlDataAgent and MSqlHistory against plain QSqlQuery code, each agent benchmark paired
// with a bare one over the same tables. main registers the same set of benchmarks for each backend
// and hands them a function that returns its connected agent. The first benchmark to call that
// function connects and fills the tables, outside the timed loop, and later ones reuse them. The
// read benchmarks leave the rows alone, while the update pair rewrites bench_updates and the
// append pair empties and refills bench_append. A failed set-up statement ends the process; a
// failure in a benchmark is reported through its state.
constexpr int queryRows = 100000;
constexpr int updateRows = 10000;
constexpr int historySamples = 1000000;
// With 1,000,000 samples over 1,000 columns, each column stands for 1,000 samples.
constexpr int trendColumns = 1000;
// In milliseconds, as set-up adds 1000 for each one-second sample. The series starts at 1, so the
// first stored sample lies at historyStart + 1000.
constexpr qint64 historyStart = 1766534400000;
constexpr int appendSamples = 200000;

// Ends the process on failure, because every later statement and benchmark relies on the tables
// that this one drops, makes or fills.
void run(const MSqlDataAgent &agent, const QString &statement)
{
    QSqlQuery query(agent.database());
    if (!query.exec(statement)) {
        std::fprintf(stderr, "sql_bench: %s\n", qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

// One connected agent per backend, its tables filled once; released before main returns, while
// Qt SQL is still there.
std::unique_ptr<MSqlDataAgent> agents[2];

// Returns the backend's agent, doing the set-up on the first call only; the connection text is not
// looked at after that. Google Benchmark may call a benchmark function several times to settle its
// iteration count, so without the early return the tables would be filled again each time.
MSqlDataAgent &agentFor(const QString &connection, bool postgres)
{
    std::unique_ptr<MSqlDataAgent> &agent = agents[postgres ? 1 : 0];
    if (agent)
        return *agent;
    agent = std::make_unique<MSqlDataAgent>();
    if (!agent->Connect(connection)) {
        std::fprintf(stderr, "sql_bench: %s\n", qPrintable(agent->errorString()));
        std::exit(1);
    }
    // A query that yields g = 1, 2, ... up to a limit, whose %1 stays open here and is filled per
    // table with series.arg(rows). SQLite counts with a recursive query where PostgreSQL has
    // generate_series.
    const QString series =
        postgres ? QStringLiteral("SELECT g FROM generate_series(1, %1) g")
                 : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s "
                                  "WHERE g < %1) SELECT g FROM s");
    // The SQLite file keeps its name and stays in the temporary folder between runs, so tables of
    // an earlier run may still be there.
    for (const char *table : {"bench_rows", "bench_updates"})
        run(*agent, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    // The side tables go with the samples: levels or tag rows left from an earlier run would not
    // match the new samples.
    for (const char *history : {"kelvora_history", "bench_append"}) {
        for (const char *suffix : {"", "_minute", "_hour", "_day", "_tags", "_sources", "_meta"})
            run(*agent, QStringLiteral("DROP TABLE IF EXISTS %1%2")
                            .arg(QLatin1String(history), QLatin1String(suffix)));
    }
    for (const auto &[table, rows] : {std::pair<const char *, int>{"bench_rows", queryRows},
                                      std::pair<const char *, int>{"bench_updates", updateRows}}) {
        run(*agent, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(40), "
                                   "level DOUBLE PRECISION, counter BIGINT, active BOOLEAN, "
                                   "note TEXT, x DOUBLE PRECISION, y INTEGER)")
                        .arg(QLatin1String(table)));
        // QString::arg does not treat %% as an escape, so the replace turns it into SQL's modulo
        // sign once the markers are filled. Row 7, for example, becomes 7, 'tank 7', 3.5, 7000,
        // false, 'note of 7', 1.75, 7. The values go in by position, so their order must follow
        // the CREATE TABLE above.
        run(*agent, QStringLiteral("INSERT INTO %1 SELECT g, 'tank ' || g, g * 0.5, g * 1000, "
                                   "g %% 2 = 0, 'note of ' || g, g * 0.25, g %% 1000 FROM (%2) q")
                        .arg(QLatin1String(table), series.arg(rows))
                        .replace(QStringLiteral("%%"), QStringLiteral("%")));
    }
    // The history tables must exist before the plain INSERTs below, and they are made only after
    // the drops above.
    MSqlHistory history(*agent);
    history.create();
    MSqlHistory(*agent, QStringLiteral("bench_append")).create();
    // One sample a second, a ramp that climbs for an hour and starts again; a second tag beside
    // it.
    run(*agent, QStringLiteral("INSERT INTO kelvora_history (tag, t, value) SELECT 'FLOW', "
                               "%1 + g * 1000, (g %% 3600) * 0.01 FROM (%2) q")
                    .arg(historyStart)
                    .arg(series.arg(historySamples))
                    .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // 10,000 samples of a constant value under another tag, so that reads of FLOW have to select
    // by tag.
    run(*agent, QStringLiteral("INSERT INTO kelvora_history (tag, t, value) SELECT 'OTHER', "
                               "%1 + g * 1000, 1.0 FROM (%2) q")
                    .arg(historyStart)
                    .arg(series.arg(10000)));
    // The INSERTs above went past MSqlHistory, so the summaries are built here, before any read is
    // timed.
    if (!history.summarize()) {
        std::fprintf(stderr, "sql_bench: %s\n", qPrintable(agent->errorString()));
        std::exit(1);
    }
    // Gives the query planner statistics of the filled tables, so it has to come after the
    // loading. PostgreSQL refuses VACUUM inside a transaction block, so this must stay a single
    // statement outside any transaction.
    run(*agent, postgres
                    ? QStringLiteral("VACUUM ANALYZE bench_rows, bench_updates, kelvora_history, "
                                     "kelvora_history_minute")
                    : QStringLiteral("ANALYZE"));
    return *agent;
}

MSqlDataAgent &sqlite()
{
    return agentFor(QDir::tempPath() + QStringLiteral("/kelvora-sql-bench.db"), false);
}

// Registered only when KELVORA_BENCH_PG is set and not empty, which main checks.
MSqlDataAgent &postgres()
{
    return agentFor(qEnvironmentVariable("KELVORA_BENCH_PG"), true);
}

// The set is made anew in each round, so the time includes building and freeing all its records.
void QueryData(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    MSqlDataAgent &agent = backend();
    for (auto _ : state) {
        MDataSet set;
        if (!agent.QueryData(QStringLiteral("bench_rows"), set) || set.DataNum() != queryRows)
            state.SkipWithError(qPrintable(agent.errorString()));
        benchmark::DoNotOptimize(set.DataList().data());
    }
    state.SetItemsProcessed(state.iterations() * queryRows);
}

void BareQueryLoop(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlDataAgent &agent = backend();
    for (auto _ : state) {
        QVector<QVector<QVariant>> rows;
        QSqlQuery query(agent.database());
        // Has to be set before exec to take effect. It lets the driver drop rows already passed
        // instead of keeping them for moving back.
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT id, name, level, counter, active, note, x, y "
                                       "FROM bench_rows ORDER BY id")))
            state.SkipWithError("query failed");
        while (query.next()) {
            // A new row for each record: QVector shares its data on append, so a row reused across
            // passes would be copied at the next write anyway.
            QVector<QVariant> row(8);
            for (int c = 0; c < 8; ++c)
                row[c] = query.value(c);
            rows.append(row);
        }
        if (rows.size() != queryRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * queryRows);
}

void ReadRows(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    MSqlDataAgent &agent = backend();
    for (auto _ : state) {
        MDataSet set;
        int rows = 0;
        // Keeps the last row number handed over. The check below takes the read as complete only
        // if that number is 100,000, so it relies on rows being numbered from 1.
        const bool read = agent.readRows(QStringLiteral("bench_rows"), set, [&rows](int row) {
            rows = row;
            return true;
        });
        if (!read || rows != queryRows)
            state.SkipWithError(qPrintable(agent.errorString()));
        benchmark::DoNotOptimize(set.DataList().data());
    }
    state.SetItemsProcessed(state.iterations() * queryRows);
}

void BareRowStream(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlDataAgent &agent = backend();
    for (auto _ : state) {
        // One row is overwritten for every record, since nothing stores it; memory stays at eight
        // values however many rows come.
        QVector<QVariant> row(8);
        int rows = 0;
        QSqlQuery query(agent.database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT id, name, level, counter, active, note, x, y "
                                       "FROM bench_rows ORDER BY id")))
            state.SkipWithError("query failed");
        while (query.next()) {
            for (int c = 0; c < 8; ++c)
                row[c] = query.value(c);
            ++rows;
        }
        if (rows != queryRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * queryRows);
}

void UpdateData(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    MSqlDataAgent &agent = backend();
    MDataSet set;
    agent.QueryData(QStringLiteral("bench_updates"), set);
    // Looked up once, so that the loop below sets the field by index instead of by name.
    const int level = set.DataType().FieldIndex(QStringLiteral("level"));
    // Grows by one each round, so every record gets a value other than the one of the round
    // before: record 0 is set to 1, then 2, then 3.
    double offset = 0;
    for (auto _ : state) {
        // Changing the records in memory is preparation; only the write to the database is timed.
        state.PauseTiming();
        offset += 1;
        for (int r = 0; r < updateRows; ++r) {
            MDataFieldValue v(r + offset);
            set.SetFieldValueByIndex(v, level, r);
        }
        state.ResumeTiming();
        if (!agent.UpdateData(set))
            state.SkipWithError(qPrintable(agent.errorString()));
    }
    state.SetItemsProcessed(state.iterations() * updateRows);
}

void BarePreparedUpdate(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlDataAgent &agent = backend();
    QSqlDatabase db = agent.database();
    double offset = 0;
    for (auto _ : state) {
        offset += 1;
        // One transaction for all 10,000 updates; otherwise each would be committed on its own and
        // the commits would dominate the time.
        bool ok = db.transaction();
        {
            // Lives in a block of its own, so that the prepared statement is released before the
            // commit.
            QSqlQuery query(db);
            ok = ok &&
                 query.prepare(QStringLiteral("UPDATE bench_updates SET level = ? WHERE id = ?"));
            for (int r = 0; ok && r < updateRows; ++r) {
                query.addBindValue(r + offset);
                // The ids were filled from 1, so r = 0 updates id 1 and r = 9999 updates id 10000.
                query.addBindValue(r + 1);
                ok = query.exec();
            }
        }
        // The commit stands first in the condition, so it is also called when a statement has
        // failed.
        if (!db.commit() || !ok)
            state.SkipWithError("update failed");
    }
    state.SetItemsProcessed(state.iterations() * updateRows);
}

void HistoryRead(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    MSqlHistory history(backend());
    qint64 points = 0;
    for (auto _ : state) {
        // Tells a failed read from a range without samples, which the returned curve alone might
        // not.
        bool ok = false;
        const QVector<QPointF> curve =
            history.read(QStringLiteral("FLOW"), historyStart,
                         historyStart + qint64(historySamples) * 1000, trendColumns, &ok);
        if (!ok)
            state.SkipWithError("read failed");
        points = curve.size();
        benchmark::DoNotOptimize(curve.data());
    }
    // The size of the last curve read; beside the same counter of HistoryEveryRow it shows how far
    // the read thins out the samples.
    state.counters["points"] = double(points);
    state.counters["bytes"] = double(points * qint64(sizeof(QPointF)));
}

void HistoryEveryRow(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlDataAgent &agent = backend();
    qint64 points = 0;
    for (auto _ : state) {
        QVector<QPointF> curve;
        QSqlQuery query(agent.database());
        query.setForwardOnly(true);
        bool ok = query.prepare(QStringLiteral("SELECT t, value FROM kelvora_history WHERE tag = ? "
                                               "AND t >= ? AND t <= ? ORDER BY t"));
        query.addBindValue(QStringLiteral("FLOW"));
        query.addBindValue(historyStart);
        // The last FLOW sample lies exactly at this time, and the query's <= takes it in, so all
        // 1,000,000 samples are read.
        query.addBindValue(historyStart + qint64(historySamples) * 1000);
        if (!ok || !query.exec())
            state.SkipWithError("query failed");
        while (query.next())
            curve.append(QPointF(double(query.value(0).toLongLong()), query.value(1).toDouble()));
        points = curve.size();
        benchmark::DoNotOptimize(curve.data());
    }
    state.counters["points"] = double(points);
    // With qreal as double a QPointF takes 16 bytes, so 1,000,000 points make 16,000,000 bytes.
    state.counters["bytes"] = double(points * qint64(sizeof(QPointF)));
}

// Half-second samples of a slow ramp.
QVector<QPointF> appendedSamples()
{
    QVector<QPointF> samples;
    samples.reserve(appendSamples);
    // 200,000 samples 500 ms apart span 100,000 seconds. The value climbs from 0 to 71.99 over
    // 7200 samples, which is one hour, and then starts again at 0.
    for (int i = 0; i < appendSamples; ++i)
        samples.append(QPointF(double(historyStart + qint64(i) * 500), (i % 7200) * 0.01));
    return samples;
}

// Clears the levels and tags along with the samples, so that no round meets what the one before it
// stored. The tables themselves stay, as do the contents of _sources and _meta.
void emptyAppendTables(const MSqlDataAgent &agent)
{
    for (const char *suffix : {"", "_minute", "_hour", "_day", "_tags"})
        run(agent, QStringLiteral("DELETE FROM bench_append%1").arg(QLatin1String(suffix)));
}

void HistoryAppend(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    MSqlDataAgent &agent = backend();
    MSqlHistory history(agent, QStringLiteral("bench_append"));
    const QVector<QPointF> samples = appendedSamples();
    for (auto _ : state) {
        state.PauseTiming();
        emptyAppendTables(agent);
        state.ResumeTiming();
        // All samples go in with one call, so the time covers the rows and whatever upkeep append
        // does beside them.
        if (!history.append(QStringLiteral("FLOW"), samples))
            state.SkipWithError(qPrintable(agent.errorString()));
    }
    state.SetItemsProcessed(state.iterations() * appendSamples);
}

void BareInsertPerSample(benchmark::State &state, MSqlDataAgent &(*backend)())
{
    const MSqlDataAgent &agent = backend();
    QSqlDatabase db = agent.database();
    const QVector<QPointF> samples = appendedSamples();
    for (auto _ : state) {
        state.PauseTiming();
        // The same emptying as in HistoryAppend, also untimed, so both start each round from equal
        // tables.
        emptyAppendTables(agent);
        state.ResumeTiming();
        bool ok = db.transaction();
        {
            QSqlQuery query(db);
            // Fills the sample table alone, without levels or tags, so the gap to HistoryAppend
            // includes the cost of that upkeep.
            ok = ok && query.prepare(QStringLiteral(
                           "INSERT INTO bench_append (tag, t, value) VALUES (?, ?, ?)"));
            for (int i = 0; ok && i < samples.size(); ++i) {
                query.addBindValue(QStringLiteral("FLOW"));
                // A double holds whole numbers exactly up to 2^53, far above these times, so the
                // way back to qint64 loses nothing.
                query.addBindValue(qint64(samples.at(i).x()));
                query.addBindValue(samples.at(i).y());
                ok = query.exec();
            }
        }
        if (!db.commit() || !ok)
            state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * appendSamples);
}

// Passes the backend function on without calling it, so registering connects to nothing. A backend
// whose benchmarks are all filtered out on the command line is never connected or filled. The
// names read like "QueryData/SQLite", so a filter can pick by benchmark or by backend.
void registerBackend(const char *name, MSqlDataAgent &(*backend)())
{
    const std::string suffix = std::string("/") + name;
    benchmark::RegisterBenchmark(("QueryData" + suffix).c_str(), QueryData, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BareQueryLoop" + suffix).c_str(), BareQueryLoop, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ReadRows" + suffix).c_str(), ReadRows, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BareRowStream" + suffix).c_str(), BareRowStream, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("UpdateData" + suffix).c_str(), UpdateData, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BarePreparedUpdate" + suffix).c_str(), BarePreparedUpdate,
                                 backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HistoryRead" + suffix).c_str(), HistoryRead, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HistoryEveryRow" + suffix).c_str(), HistoryEveryRow, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HistoryAppend" + suffix).c_str(), HistoryAppend, backend)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BareInsertPerSample" + suffix).c_str(), BareInsertPerSample,
                                 backend)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    // Made before any agent connects, as Qt loads its SQL drivers as plugins and expects an
    // application object by then.
    QCoreApplication app(argc, argv);
    registerBackend("SQLite", sqlite);
    if (!qEnvironmentVariableIsEmpty("KELVORA_BENCH_PG"))
        registerBackend("PostgreSQL", postgres);
    else
        std::fprintf(stderr, "sql_bench: KELVORA_BENCH_PG not set, PostgreSQL not measured\n");
    // Takes the library's own flags, such as --benchmark_filter, out of argv. The run below covers
    // only what has been registered by then.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The slot of a backend that was never used is null, and resetting it does nothing.
    for (auto &agent : agents)
        agent.reset();
    return 0;
}
