// The alarm journal on SQLite against bare Qt SQL, in the same run:
// - 1,000 activations in one engine cycle, journaled, against a bare prepared INSERT of the
//   same rows in one transaction: the 1,000 event rows and the 1,000 status rows they leave,
//   into the journal's own tables; the goal is at most 1.5 times the bare insert;
// - an engine of 100,000 alarms, all standing, restored from the journal at start; the goal
//   is under 1 s.
// Each round of the first pair starts from the same state: every alarm normal in the journal
// (the events table emptied, the statuses set back to normal by SQL and restored, outside
// the timing), so that both write the same rows each time. The databases are files in the temporary
// folder.
#include <alarms/malarmdefinition.h>
#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmset.h>
#include <sql/msqldataagent.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantHash>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Times how fast alarm changes reach SQLite through MAlarmEngine and MAlarmJournal, and how fast
// an engine gets its statuses back from there. Each benchmark opens its own new database file and
// has the journal create the tables; after that the engine works on them through the journal set
// as its store, or plain SQL does. Rows are reset between rounds with the timer paused. The setup
// helpers end the process on an SQL error, while the benchmarks report theirs through
// SkipWithError.
constexpr int floodAlarms = 1000;
constexpr int standingAlarms = 100000;
constexpr qint64 start = 1700000000000;

// Ends the process when the statement fails, so callers go on without a check: a reset that did
// not happen would start a round from the wrong rows.
void run(const MSqlDataAgent &agent, const QString &statement)
{
    QSqlQuery query(agent.database());
    if (!query.exec(statement)) {
        std::fprintf(stderr, "alarmjournal_bench: %s\n", qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

// Pads to six digits, so 42 gives A000042. RestoreStandingAlarms builds the same names in SQL, so
// both must change together.
QString alarmName(int i)
{
    return QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The field is the alarm's name in lower case (a000042), the key under which the value hashes must
// hold its value. The limit of 50 lies between the 10 and 90 used below.
MAlarmSet alarms(int count)
{
    MAlarmSet set;
    for (int i = 0; i < count; ++i) {
        MAlarmDefinition definition;
        definition.setName(alarmName(i));
        definition.setField(alarmName(i).toLower());
        definition.setLimit(50);
        set.append(definition);
    }
    return set;
}

std::unique_ptr<MSqlDataAgent> connected(const QString &file)
{
    // A file left by an earlier run would bring its rows along; remove() merely returns false when
    // there is none.
    QFile::remove(file);
    auto agent = std::make_unique<MSqlDataAgent>();
    if (!agent->Connect(file)) {
        std::fprintf(stderr, "alarmjournal_bench: %s\n", qPrintable(agent->errorString()));
        std::exit(1);
    }
    return agent;
}

void JournaledFlood(benchmark::State &state)
{
    auto agent = connected(QDir::tempPath() + QStringLiteral("/kelvora-alarmjournal-bench.db"));
    MAlarmJournal journal(*agent);
    if (!journal.create()) {
        state.SkipWithError(qPrintable(journal.errorString()));
        return;
    }
    const MAlarmSet set = alarms(floodAlarms);
    QVariantHash high;
    QVariantHash low;
    for (int i = 0; i < floodAlarms; ++i) {
        high.insert(alarmName(i).toLower(), 90.0);
        low.insert(alarmName(i).toLower(), 10.0);
    }
    qint64 time = start;
    {
        // Raises every alarm once before the loop, because the reset below is an UPDATE and needs
        // status rows that already exist.
        MAlarmEngine first(set);
        first.setStore(&journal);
        first.update(high, ++time);
    }
    for (auto _ : state) {
        state.PauseTiming();
        run(*agent, QStringLiteral("DELETE FROM alarm_events"));
        run(*agent, QStringLiteral("UPDATE alarm_status SET state = 'normal', process_state = "
                                   "'normal', value = 10"));
        // A new engine each round: the last one holds its alarms as active in memory and would see
        // no change at 90. restore() loads the normal statuses just written.
        MAlarmEngine engine(set);
        engine.setStore(&journal);
        if (!engine.restore(++time))
            state.SkipWithError(qPrintable(engine.errorString()));
        state.ResumeTiming();
        if (!engine.update(high, ++time))
            state.SkipWithError(qPrintable(engine.errorString()));
    }
    state.SetItemsProcessed(state.iterations() * floodAlarms);
}

// Unlike JournaledFlood, which keeps its status rows and sets them back, this empties both tables
// each round, because it inserts the status rows anew.
void BarePreparedInsert(benchmark::State &state)
{
    // The journal's own tables, indexes included, written by hand.
    auto agent = connected(QDir::tempPath() + QStringLiteral("/kelvora-alarmjournal-bare.db"));
    MAlarmJournal journal(*agent);
    if (!journal.create()) {
        state.SkipWithError(qPrintable(journal.errorString()));
        return;
    }
    QStringList names;
    for (int i = 0; i < floodAlarms; ++i)
        names.append(alarmName(i));
    qint64 time = start;
    const QString empty = QStringLiteral("");
    const QString normal = QStringLiteral("normal");
    const QString unacknowledged = QStringLiteral("unacknowledged");
    const QString no = QStringLiteral("no");
    for (auto _ : state) {
        state.PauseTiming();
        run(*agent, QStringLiteral("DELETE FROM alarm_events"));
        run(*agent, QStringLiteral("DELETE FROM alarm_status"));
        state.ResumeTiming();
        ++time;
        QSqlDatabase db = agent->database();
        QSqlQuery events(db);
        // One transaction spans all 2,000 inserts; without it SQLite would commit each by itself.
        bool ok = db.transaction();
        ok = ok &&
             events.prepare(QStringLiteral("INSERT INTO alarm_events (seq, t, alarm, old_state, "
                                           "new_state, value, action, user_name, comment, station) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery statuses(db);
        ok = ok && statuses.prepare(
                       QStringLiteral("INSERT INTO alarm_status (alarm, state, process_state, "
                                      "shelving, shelved_until, suppressed, out_of_service, "
                                      "changed_at, value, condition_since, seq) VALUES (?, ?, "
                                      "?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        if (!ok)
            state.SkipWithError("cannot prepare the inserts");
        for (int i = 0; i < floodAlarms; ++i) {
            // Bound by position, so the order must match the column list. The sequence starts
            // again at 1 each round, which works because the table was emptied.
            for (const QVariant &value :
                 {QVariant(qint64(i + 1)), QVariant(time), QVariant(names.at(i)), QVariant(normal),
                  QVariant(unacknowledged), QVariant(90.0), QVariant(empty), QVariant(empty),
                  QVariant(empty), QVariant(empty)})
                events.addBindValue(value);
            for (const QVariant &value :
                 {QVariant(names.at(i)), QVariant(unacknowledged), QVariant(unacknowledged),
                  QVariant(no), QVariant(qint64(0)), QVariant(0), QVariant(0), QVariant(time),
                  QVariant(90.0), QVariant(qint64(-1)), QVariant(qint64(i + 1))})
                statuses.addBindValue(value);
            // Executing also resets the bind position, so the next alarm's values start at the
            // first placeholder again.
            if (!events.exec() || !statuses.exec())
                state.SkipWithError("insert failed");
        }
        if (!db.commit())
            state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations() * floodAlarms);
}

// The rows come from one recursive SELECT that counts g from 0 to 99,999. For g = 42, '000000' ||
// g is '00000042', its last six characters are '000042', and the row is A000042 with sequence 43.
// The INSERT names no columns, so its values depend on the column order of alarm_status.
void RestoreStandingAlarms(benchmark::State &state)
{
    auto agent = connected(QDir::tempPath() + QStringLiteral("/kelvora-alarmjournal-restore.db"));
    MAlarmJournal journal(*agent);
    if (!journal.create()) {
        state.SkipWithError(qPrintable(journal.errorString()));
        return;
    }
    // Every alarm standing: unacknowledged, as an engine stored it.
    run(*agent, QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g + 1 FROM s "
                               "WHERE g < %1) INSERT INTO alarm_status SELECT 'A' || "
                               "substr('000000' || g, -6, 6), 'unacknowledged', "
                               "'unacknowledged', 'no', 0, 0, 0, %2, 90, -1, g + 1 FROM s")
                    .arg(standingAlarms - 1)
                    .arg(start));
    const MAlarmSet set = alarms(standingAlarms);
    for (auto _ : state) {
        state.PauseTiming();
        // Kept on the heap so that reset() can destroy it at a chosen point, while the timer is
        // paused.
        auto engine = std::make_unique<MAlarmEngine>(set);
        engine->setStore(&journal);
        state.ResumeTiming();
        // Looking up the last alarm, A099999, shows that the restore got as far as the final row.
        if (!engine->restore(start + 1000) ||
            engine->status(alarmName(standingAlarms - 1)).state() != MAlarmEvent::Unacknowledged)
            state.SkipWithError(qPrintable(engine->errorString()));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * standingAlarms);
}

} // namespace

BENCHMARK(JournaledFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePreparedInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(RestoreStandingAlarms)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt SQL needs an application object to load its database driver, which is why main() is
    // written out here instead of using BENCHMARK_MAIN.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
