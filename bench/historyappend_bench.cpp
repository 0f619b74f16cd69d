// MHistory's append with compression against a bare batched insert of the points it stores,
// in the same run: 200,000 samples of a tank level (fill and drain ramps with noise, 1 Hz)
// appended a thousand at a time with swinging door at 0.5 % of its 0..100 span, each append
// one write to the store; the bare insert writes the same stored points, the points of each
// thousand samples in one transaction, a few hundred rows per INSERT statement, and only for
// the appends that store a point. Every append of the history commits, as it keeps the held
// sample (the tail) with the points so that a host killed between two points loses nothing;
// the bare insert with tail does the same with a one-row table, which shows the cost of that
// promise apart from the cost of the history's own upkeep. The samples per second are the
// figures; the goals are at least 200,000 samples/s on SQLite and 100,000 on PostgreSQL, and
// at most 1.5 times the bare insert's time.
//
// SQLite runs on a file in the temporary folder. PostgreSQL runs when KELVORA_BENCH_PG holds
// a connection text (postgresql://user:password@/database?host=...&port=...); the benchmark
// makes tables named bench_history* there. Without it only SQLite runs.
#include <history/mhistory.h>
#include <history/mhistorycompression.h>
#include <history/mhistorycompressor.h>
#include <sql/msqldataagent.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int samplesPerRound = 200000;
constexpr int samplesPerAppend = 1000;
constexpr int rowsPerStatement = 250;
constexpr qint64 firstTime = 1766534400000;
constexpr char historyTable[] = "bench_history";
constexpr char bareTable[] = "bench_bare";
constexpr char bareTailTable[] = "bench_bare_tail";

// A tank's level: it fills and drains in ramps of random length and rate, with noise of a
// level sensor, between 5 and 95.
QVector<double> tankLevel(int count)
{
    std::mt19937 random(2027);
    std::uniform_real_distribution<double> rate(0.005, 0.05);
    std::uniform_int_distribution<int> length(300, 3000);
    std::normal_distribution<double> noise(0.0, 0.05);
    QVector<double> values;
    values.reserve(count);
    double level = 50.0;
    double step = rate(random);
    int left = length(random);
    for (int i = 0; i < count; ++i) {
        if (--left == 0 || level + step > 95.0 || level + step < 5.0) {
            step = (level > 50.0 ? -1.0 : 1.0) * rate(random);
            left = length(random);
        }
        level += step;
        values.append(level + noise(random));
    }
    return values;
}

MHistoryCompression tankCompression()
{
    MHistoryCompression compression;
    compression.setMethod(MHistoryCompression::SwingingDoor);
    compression.setPercent(true);
    compression.setSpan(0.0, 100.0);
    compression.setDeviation(0.5);
    return compression;
}

const QVector<double> &signal()
{
    static const QVector<double> values = tankLevel(samplesPerRound);
    return values;
}

// The samples of round `round`: times go on from round to round, as the compressor wants.
QVector<MHistorySample> roundSamples(int round)
{
    QVector<MHistorySample> samples;
    samples.reserve(samplesPerRound);
    const qint64 base = firstTime + qint64(round) * samplesPerRound * 1000;
    for (int i = 0; i < samplesPerRound; ++i) {
        MHistorySample sample;
        sample.time = base + 1000 * qint64(i);
        sample.value = signal().at(i);
        samples.append(sample);
    }
    return samples;
}

void fail(const QString &what)
{
    std::fprintf(stderr, "historyappend_bench: %s\n", qPrintable(what));
    std::exit(1);
}

struct Backend
{
    QString connection;
    bool postgres = false;
};

QTemporaryDir *folder()
{
    static QTemporaryDir dir;
    return &dir;
}

Backend sqlite()
{
    return {folder()->filePath(QStringLiteral("history.db")), false};
}

Backend postgres()
{
    return {qEnvironmentVariable("KELVORA_BENCH_PG"), true};
}

void run(const MSqlDataAgent &agent, const QString &statement)
{
    QSqlQuery query(agent.database());
    if (!query.exec(statement))
        fail(query.lastError().text());
}

// Empties the benchmark's tables of `backend`.
void dropTables(const Backend &backend)
{
    MSqlDataAgent agent;
    if (!agent.Connect(backend.connection))
        fail(agent.errorString());
    for (const char *suffix :
         {"", "_minute", "_hour", "_day", "_tags", "_sources", "_meta", "_compression"})
        run(agent, QStringLiteral("DROP TABLE IF EXISTS %1%2%3")
                       .arg(QLatin1String(historyTable), QLatin1String(suffix),
                            backend.postgres ? QStringLiteral(" CASCADE") : QString()));
    run(agent, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(bareTable)));
    run(agent, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(bareTailTable)));
}

void HistoryAppend(benchmark::State &state, Backend (*backend)())
{
    const Backend store = backend();
    dropTables(store);
    MHistory history;
    history.setTable(QLatin1String(historyTable));
    history.setSpoolFile(folder()->filePath(QStringLiteral("bench.spool")));
    history.setWriteTimeout(10000);
    if (!history.open(store.connection) || !history.status().isStoreReachable())
        fail(history.errorString() + history.status().lastFlushError());
    if (!history.setCompression(QStringLiteral("tank"), tankCompression()) ||
        !history.flushNow(10000))
        fail(history.errorString());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<MHistorySample> samples = roundSamples(round++);
        state.ResumeTiming();
        for (int i = 0; i < samples.size(); i += samplesPerAppend) {
            if (!history.append(QStringLiteral("tank"), samples.mid(i, samplesPerAppend)))
                fail(history.errorString());
        }
        if (history.status().queuedPoints() != 0)
            fail(QStringLiteral("the store did not take the appends: ") +
                 history.status().lastFlushError());
    }
    state.SetItemsProcessed(state.iterations() * samplesPerRound);
}

// What one append stores: the points the compressor gave, and the sample it holds.
struct Piece
{
    QVector<MHistorySample> points;
    MHistorySample held;
};

// The pieces of one round, one an append.
QVector<Piece> storedPoints(int round)
{
    const QVector<MHistorySample> samples = roundSamples(round);
    MHistoryCompressor compressor(tankCompression());
    QVector<Piece> pieces;
    for (int i = 0; i < samples.size(); i += samplesPerAppend) {
        Piece piece;
        for (int j = i; j < i + samplesPerAppend; ++j)
            compressor.add(samples.at(j), piece.points);
        piece.held = compressor.held();
        pieces.append(piece);
    }
    return pieces;
}

// Keeps `held` as the one row of the tail table, in the open transaction.
void upsertTail(QSqlQuery &query, const MHistorySample &held)
{
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (tag, t, value, quality) VALUES (?, ?, ?, "
                                      "?) ON CONFLICT (tag) DO UPDATE SET t = excluded.t, value = "
                                      "excluded.value, quality = excluded.quality")
                           .arg(QLatin1String(bareTailTable))))
        fail(query.lastError().text());
    query.addBindValue(QStringLiteral("tank"));
    query.addBindValue(held.time);
    query.addBindValue(held.value);
    query.addBindValue(int(held.quality));
    if (!query.exec())
        fail(query.lastError().text());
}

// Inserts `points` in one transaction; with `held`, the tail row is kept in it too.
void insertPiece(const MSqlDataAgent &agent, const QVector<MHistorySample> &points,
                 const MHistorySample *held)
{
    QSqlDatabase db = agent.database();
    if (!db.transaction())
        fail(db.lastError().text());
    QSqlQuery query(db);
    for (int first = 0; first < points.size(); first += rowsPerStatement) {
        const int rows = std::min<int>(rowsPerStatement, int(points.size()) - first);
        QString statement = QStringLiteral("INSERT INTO %1 (tag, t, value, quality) VALUES ")
                                .arg(QLatin1String(bareTable));
        for (int i = 0; i < rows; ++i)
            statement += i == 0 ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
        if (!query.prepare(statement))
            fail(query.lastError().text());
        for (int i = 0; i < rows; ++i) {
            const MHistorySample &point = points.at(first + i);
            query.addBindValue(QStringLiteral("tank"));
            query.addBindValue(point.time);
            query.addBindValue(point.value);
            query.addBindValue(int(point.quality));
        }
        if (!query.exec())
            fail(query.lastError().text());
    }
    if (held)
        upsertTail(query, *held);
    if (!db.commit())
        fail(db.lastError().text());
}

// The bare insert of the points; `withTail` also keeps each append's held sample in a table
// of its own in the append's transaction, as the history keeps its tail (so that a host killed
// between two points loses nothing), which makes every append a commit.
void bareInsert(benchmark::State &state, Backend (*backend)(), bool withTail)
{
    const Backend store = backend();
    MSqlDataAgent agent;
    if (!agent.Connect(store.connection))
        fail(agent.errorString());
    run(agent, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(bareTable)));
    run(agent, QStringLiteral("CREATE TABLE %1 (tag TEXT NOT NULL, t BIGINT NOT NULL, value "
                              "DOUBLE PRECISION NOT NULL, quality SMALLINT NOT NULL DEFAULT 0)")
                   .arg(QLatin1String(bareTable)));
    run(agent, QStringLiteral("CREATE INDEX %1_range ON %1 (tag, t, value)")
                   .arg(QLatin1String(bareTable)));
    run(agent, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(bareTailTable)));
    run(agent, QStringLiteral("CREATE TABLE %1 (tag TEXT PRIMARY KEY, t BIGINT NOT NULL, value "
                              "DOUBLE PRECISION NOT NULL, quality SMALLINT NOT NULL)")
                   .arg(QLatin1String(bareTailTable)));
    int round = 0;
    qint64 points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<Piece> pieces = storedPoints(round++);
        state.ResumeTiming();
        for (const Piece &piece : pieces) {
            if (withTail || !piece.points.isEmpty())
                insertPiece(agent, piece.points, withTail ? &piece.held : nullptr);
            points += piece.points.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * samplesPerRound);
    state.counters["stored_points_per_round"] =
        state.iterations() > 0 ? double(points) / double(state.iterations()) : 0.0;
}

void BareBatchedInsert(benchmark::State &state, Backend (*backend)())
{
    bareInsert(state, backend, false);
}

void BareBatchedInsertWithTail(benchmark::State &state, Backend (*backend)())
{
    bareInsert(state, backend, true);
}

void registerBackend(const char *name, Backend (*backend)())
{
    const std::string suffix = std::string("/") + name;
    benchmark::RegisterBenchmark(("HistoryAppend" + suffix).c_str(), HistoryAppend, backend)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BareBatchedInsert" + suffix).c_str(), BareBatchedInsert, backend)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BareBatchedInsertWithTail" + suffix).c_str(),
                                 BareBatchedInsertWithTail, backend)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!folder()->isValid())
        fail(QStringLiteral("no temporary folder"));
    registerBackend("SQLite", sqlite);
    if (!qEnvironmentVariableIsEmpty("KELVORA_BENCH_PG"))
        registerBackend("PostgreSQL", postgres);
    else
        std::fprintf(stderr,
                     "historyappend_bench: KELVORA_BENCH_PG not set, PostgreSQL not measured\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
