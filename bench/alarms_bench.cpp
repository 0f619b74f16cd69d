// 10,000 alarms updated in one cycle through MAlarmEngine, against a hand-written loop that
// makes the same comparisons and state changes and the same events from the same values.
// Every cycle moves every value across its limit, so that each alarm changes state (active
// and returned in turns) and each gives one event: the engine's whole path is taken. The
// quiet cycle gives values that change no state. Ratio runs the two in turns, and its
// counter `ratio` is the engine's time over the loop's. Restore100000 is the engine's share of
// a start after a crash: 100,000 standing alarms taken from a store that holds their statuses
// in memory (the journal's reading comes on top).
#include <alarms/malarmengine.h>
#include <alarms/malarmstore.h>

#include <QHash>
#include <QVariantHash>
#include <QVector>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int alarms = 10000;
constexpr double limit = 50.0;

QString fieldName(int i)
{
    return QStringLiteral("F%1").arg(i);
}

MAlarmSet alarmSet()
{
    MAlarmSet set;
    for (int i = 0; i < alarms; ++i) {
        MAlarmDefinition a;
        a.setName(QStringLiteral("A%1").arg(i));
        a.setField(fieldName(i));
        a.setKind(MAlarmDefinition::High);
        a.setLimit(limit);
        a.setDeadband(1.0);
        set.append(a);
    }
    return set;
}

QVariantHash valuesOf(double v)
{
    QVariantHash values;
    for (int i = 0; i < alarms; ++i)
        values.insert(fieldName(i), v + i % 7 * 0.1);
    return values;
}

// The bare loop: each alarm's state and definition in arrays, found by field name.
class HandLoop
{
public:
    HandLoop()
    {
        for (int i = 0; i < alarms; ++i) {
            byField.insert(fieldName(i), i);
            names.append(QStringLiteral("A%1").arg(i));
        }
        active = QVector<bool>(alarms, false);
        acknowledged = QVector<bool>(alarms, false);
    }

    QVector<MAlarmEvent> cycle(const QVariantHash &values, qint64 time)
    {
        QVector<MAlarmEvent> events;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const int i = byField.value(it.key(), -1);
            if (i < 0)
                continue;
            const double v = it.value().toDouble();
            const bool on = active.at(i) ? v >= limit - 1.0 : v >= limit;
            if (on == active.at(i))
                continue;
            active[i] = on;
            MAlarmEvent e;
            e.setTime(time);
            e.setAlarm(names.at(i));
            e.setOldState(on ? MAlarmEvent::ReturnedUnacknowledged : MAlarmEvent::Unacknowledged);
            e.setNewState(on ? MAlarmEvent::Unacknowledged : MAlarmEvent::ReturnedUnacknowledged);
            e.setValue(v);
            events.append(e);
        }
        return events;
    }

private:
    QHash<QString, int> byField;
    QVector<QString> names;
    QVector<bool> active;
    QVector<bool> acknowledged;
};

void BM_EngineCycle(benchmark::State &state)
{
    MAlarmEngine engine(alarmSet());
    const QVariantHash high = valuesOf(60);
    const QVariantHash low = valuesOf(40);
    qint64 events = 0;
    QObject::connect(&engine, &MAlarmEngine::eventsOccurred,
                     [&](const QVector<MAlarmEvent> &made) { events += made.size(); });
    qint64 t = 0;
    for (auto _ : state) {
        ++t;
        engine.update(t % 2 ? high : low, t);
    }
    if (events != qint64(alarms) * state.iterations())
        state.SkipWithError("not every alarm changed");
    state.SetItemsProcessed(state.iterations() * alarms);
}
BENCHMARK(BM_EngineCycle)->Unit(benchmark::kMillisecond);

void BM_HandLoopCycle(benchmark::State &state)
{
    HandLoop loop;
    const QVariantHash high = valuesOf(60);
    const QVariantHash low = valuesOf(40);
    qint64 events = 0;
    qint64 t = 0;
    for (auto _ : state) {
        ++t;
        events += loop.cycle(t % 2 ? high : low, t).size();
    }
    if (events != qint64(alarms) * state.iterations())
        state.SkipWithError("not every alarm changed");
    state.SetItemsProcessed(state.iterations() * alarms);
}
BENCHMARK(BM_HandLoopCycle)->Unit(benchmark::kMillisecond);

void BM_EngineQuietCycle(benchmark::State &state)
{
    MAlarmEngine engine(alarmSet());
    const QVariantHash quiet = valuesOf(10);
    qint64 t = 0;
    for (auto _ : state)
        engine.update(quiet, ++t);
    state.SetItemsProcessed(state.iterations() * alarms);
}
BENCHMARK(BM_EngineQuietCycle)->Unit(benchmark::kMillisecond);

void BM_HandLoopQuietCycle(benchmark::State &state)
{
    HandLoop loop;
    const QVariantHash quiet = valuesOf(10);
    qint64 t = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(loop.cycle(quiet, ++t));
    state.SetItemsProcessed(state.iterations() * alarms);
}
BENCHMARK(BM_HandLoopQuietCycle)->Unit(benchmark::kMillisecond);

// Both in turns, the same values, so that both see the same machine load.
void BM_Ratio(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    MAlarmEngine engine(alarmSet());
    HandLoop loop;
    const QVariantHash high = valuesOf(60);
    const QVariantHash low = valuesOf(40);
    Clock::duration engineTime{};
    Clock::duration loopTime{};
    qint64 t = 0;
    for (auto _ : state) {
        ++t;
        const QVariantHash &values = t % 2 ? high : low;
        const Clock::time_point start = Clock::now();
        engine.update(values, t);
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(loop.cycle(values, t));
        loopTime += Clock::now() - middle;
        engineTime += middle - start;
    }
    state.counters["ratio"] = double(engineTime.count()) / double(loopTime.count());
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);

// A store that only gives the statuses it was made with.
class StatusStore : public MAlarmStore
{
public:
    explicit StatusStore(const QVector<MAlarmStatus> &kept) : kept(kept) {}
    bool store(QVector<MAlarmEvent> &, const QVector<MAlarmStatus> &, QStringList *,
               QString *) override
    {
        return true;
    }
    bool statuses(QVector<MAlarmStatus> *statuses, QString *) override
    {
        *statuses = kept;
        return true;
    }

private:
    QVector<MAlarmStatus> kept;
};

void BM_Restore100000(benchmark::State &state)
{
    constexpr int standing = 100000;
    MAlarmSet set;
    QVector<MAlarmStatus> statuses;
    for (int i = 0; i < standing; ++i) {
        MAlarmDefinition a;
        a.setName(QStringLiteral("A%1").arg(i));
        a.setField(fieldName(i));
        a.setLimit(limit);
        set.append(a);
        MAlarmStatus s;
        s.setAlarm(a.name());
        s.setState(i % 2 ? MAlarmEvent::Unacknowledged : MAlarmEvent::Shelved);
        s.setProcessState(MAlarmEvent::Unacknowledged);
        s.setShelving(i % 2 ? MAlarmStatus::NotShelved : MAlarmStatus::ShelvedFor);
        s.setShelvedUntil(i % 2 ? 0 : 3600000 + i);
        s.setValue(60.0);
        statuses.append(s);
    }
    StatusStore store(statuses);
    for (auto _ : state) {
        MAlarmEngine engine(set);
        engine.setStore(&store);
        if (!engine.restore(1000) || engine.statistics().standingCount() != standing / 2)
            state.SkipWithError("not restored");
    }
}
BENCHMARK(BM_Restore100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
