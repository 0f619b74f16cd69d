// MSqlHistory::write of points already compressed against a bare batched multi-row insert of
// the same points, in the same run: 20,000 points of one tag (a tank level's turning points,
// 2 to 30 s apart) written 100 points a batch, each batch with a tail and a count of the raw
// samples it stands for, as a store-and-forward host writes them: rows of the table, three
// levels, the tag's counters and tail, one transaction a batch. The bare insert writes the
// same points, one transaction a batch, into a table of the same columns and index. The
// points per second of both and the ratio of write's time to the bare insert's (reported by
// the write, which runs after the bare insert) are the figures; the goal is a ratio of at most
// 1.5, so that the upkeep of the levels and tags stays cheap.
//
// SQLite runs on a file in the temporary folder. PostgreSQL runs when KELVORA_BENCH_PG holds
// a connection text (postgresql://user:password@/database?host=...&port=...), for example of
// a cluster made with tests/support/pgcluster.sh; the benchmark makes tables named
// bench_write* there. Without it only SQLite runs.
#include <sql/mhistorybatch.h>
#include <sql/mhistorysample.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int pointsPerRound = 20000;
constexpr int pointsPerBatch = 100;
constexpr int rowsPerStatement = 240;
constexpr qint64 firstTime = 1766534400000;
const QString tag = QStringLiteral("TANK.LEVEL");

void fail(const QString &what)
{
    std::fprintf(stderr, "historywrite_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// The points of round `round`: a level that turns every 2 to 30 s, times going on from round
// to round.
QVector<MHistorySample> roundPoints(int round)
{
    std::mt19937 random(2028);
    std::uniform_int_distribution<int> gap(2000, 30000);
    std::uniform_real_distribution<double> step(-0.8, 0.8);
    QVector<MHistorySample> points;
    points.reserve(pointsPerRound);
    qint64 t = firstTime + qint64(round) * pointsPerRound * 30000;
    double level = 50.0;
    for (int i = 0; i < pointsPerRound; ++i) {
        t += gap(random);
        level += step(random);
        points.append({t, level, MHistorySample::Good});
    }
    return points;
}

struct Backend
{
    std::unique_ptr<MSqlDataAgent> agent;
    bool postgres = false;
    int round = 0;
    // Seconds per point of the bare insert, for the ratio.
    double bareSecondsPerPoint = 0;
};

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

Backend backends[2];

void run(const MSqlDataAgent &agent, const QString &statement)
{
    QSqlQuery query(agent.database());
    if (!query.exec(statement))
        fail(statement + QStringLiteral(": ") + query.lastError().text());
}

// The backend's agent, connected once, its tables made afresh.
Backend &backendFor(bool postgres)
{
    Backend &backend = backends[postgres ? 1 : 0];
    if (backend.agent)
        return backend;
    backend.postgres = postgres;
    backend.agent = std::make_unique<MSqlDataAgent>();
    const QString connection = postgres ? qEnvironmentVariable("KELVORA_BENCH_PG")
                                        : folder().filePath(QStringLiteral("write.db"));
    if (!backend.agent->Connect(connection))
        fail(backend.agent->errorString());
    for (const char *suffix :
         {"", "_minute", "_hour", "_day", "_tags", "_sources", "_meta", "_bare"})
        run(*backend.agent,
            QStringLiteral("DROP TABLE IF EXISTS bench_write%1").arg(QLatin1String(suffix)));
    run(*backend.agent, QStringLiteral("CREATE TABLE bench_write_bare (tag TEXT NOT NULL, t "
                                       "BIGINT NOT NULL, value DOUBLE PRECISION NOT NULL, "
                                       "quality SMALLINT NOT NULL DEFAULT 0)"));
    run(*backend.agent, QStringLiteral("CREATE INDEX bench_write_bare_range ON bench_write_bare "
                                       "(tag, t, value)"));
    MSqlHistory history(*backend.agent, QStringLiteral("bench_write"));
    if (!history.create())
        fail(backend.agent->errorString());
    return backend;
}

// `count` groups "(?, ?, ?, ?)".
QString groups(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("(?, ?, ?, ?)"));
    return list.join(QStringLiteral(", "));
}

void BareInsert(benchmark::State &state, bool postgres)
{
    Backend &backend = backendFor(postgres);
    QSqlDatabase db = backend.agent->database();
    double seconds = 0;
    qint64 points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<MHistorySample> round = roundPoints(backend.round++);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        QSqlQuery query(db);
        int prepared = 0;
        for (int batch = 0; batch < pointsPerRound; batch += pointsPerBatch) {
            if (!db.transaction())
                fail(db.lastError().text());
            for (int done = batch; done < batch + pointsPerBatch;) {
                const int count = std::min(batch + pointsPerBatch - done, rowsPerStatement);
                if (count != prepared &&
                    !query.prepare(QStringLiteral("INSERT INTO bench_write_bare (tag, t, value, "
                                                  "quality) VALUES ") +
                                   groups(count)))
                    fail(query.lastError().text());
                prepared = count;
                for (int i = 0; i < count; ++i) {
                    const MHistorySample &point = round.at(done + i);
                    query.bindValue(4 * i, tag);
                    query.bindValue(4 * i + 1, point.time);
                    query.bindValue(4 * i + 2, point.value);
                    query.bindValue(4 * i + 3, int(point.quality));
                }
                if (!query.exec())
                    fail(query.lastError().text());
                done += count;
            }
            if (!db.commit())
                fail(db.lastError().text());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        points += pointsPerRound;
    }
    backend.bareSecondsPerPoint = seconds / double(points);
    state.SetItemsProcessed(state.iterations() * pointsPerRound);
}

void HistoryWrite(benchmark::State &state, bool postgres)
{
    Backend &backend = backendFor(postgres);
    MSqlHistory history(*backend.agent, QStringLiteral("bench_write"));
    double seconds = 0;
    qint64 points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<MHistorySample> round = roundPoints(backend.round++);
        std::vector<MHistoryBatch> batches;
        for (int first = 0; first < pointsPerRound; first += pointsPerBatch) {
            MHistoryBatch batch;
            batch.addPoints(tag, round.mid(first, pointsPerBatch));
            batch.addSamples(tag, 1000);
            MHistorySample tail = round.at(first + pointsPerBatch - 1);
            tail.time += 1000;
            batch.setTail(tag, tail);
            batches.push_back(batch);
        }
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        for (const MHistoryBatch &batch : batches) {
            if (!history.write(batch))
                fail(backend.agent->errorString());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        points += pointsPerRound;
    }
    state.SetItemsProcessed(state.iterations() * pointsPerRound);
    if (backend.bareSecondsPerPoint > 0)
        state.counters["ratio"] = seconds / double(points) / backend.bareSecondsPerPoint;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<bool> postgres = {false};
    if (!qEnvironmentVariableIsEmpty("KELVORA_BENCH_PG"))
        postgres.push_back(true);
    else
        std::fprintf(stderr,
                     "historywrite_bench: KELVORA_BENCH_PG not set, PostgreSQL not measured\n");
    for (const bool pg : postgres) {
        const std::string suffix = pg ? "/PostgreSQL" : "/SQLite";
        benchmark::RegisterBenchmark(("BareInsert" + suffix).c_str(), BareInsert, pg)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("HistoryWrite" + suffix).c_str(), HistoryWrite, pg)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (Backend &backend : backends)
        backend.agent.reset();
    return 0;
}
