/*
 * Supplies alarm definitions for tests and a way to check an alarm list against its engine. One
 * set is small and written by hand, the other is generated to any size with its settings mixed by
 * index. An engine is built from a set and a list model on that engine; the model's rows are then
 * read as text, and the same text is worked out anew from the engine's statuses. The two lists
 * should match entry by entry, order included.
 */
#include "support/alarmsamples.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmlistmodel.h>
#include <alarms/malarmstatus.h>

#include <algorithm>
#include <tuple>

namespace alarmsamples {

namespace {

MAlarmDefinition alarm(const char *name, const char *field, MAlarmDefinition::Kind kind,
                       double limit, int priority, const char *area, const char *message)
{
    MAlarmDefinition d;
    d.setName(QLatin1String(name));
    d.setField(QLatin1String(field));
    d.setKind(kind);
    d.setLimit(limit);
    d.setPriority(priority);
    d.setArea(QLatin1String(area));
    d.setMessage(QLatin1String(message));
    return d;
}

} // namespace

// T1 carries two limits, so a value of 97 passes both 90 and 95 and concerns two alarms at once.
// T1-High and P-High share priority 2, which leaves their order to time.
MAlarmSet tankAlarms()
{
    MAlarmSet set;
    set.append(alarm("T1-HighHigh", "T1", MAlarmDefinition::HighHigh, 95, 1, "North",
                     "Tank 1 level high high"));
    set.append(alarm("T1-High", "T1", MAlarmDefinition::High, 90, 2, "North", "Tank 1 high"));
    set.append(alarm("T2-Low", "T2", MAlarmDefinition::Low, 10, 3, "South", "Tank 2 low"));
    set.append(alarm("P-High", "P", MAlarmDefinition::High, 8, 2, "South", "Pressure high"));
    return set;
}

// Each setting follows a remainder of the index, so the same count gives the same set. Index 35,
// for example, is a Low alarm of priority 4 in area A2 with both delays and no deadband.
MAlarmSet manyAlarms(int count)
{
    MAlarmSet set;
    for (int i = 0; i < count; ++i) {
        MAlarmDefinition d;
        d.setName(QStringLiteral("A%1").arg(i));
        d.setField(QStringLiteral("F%1").arg(i));
        d.setKind(i % 2 ? MAlarmDefinition::Low : MAlarmDefinition::High);
        d.setLimit(50);
        d.setPriority(i % 4 + 1);
        d.setArea(QStringLiteral("A%1").arg(i % 3));
        d.setMessage(QStringLiteral("alarm %1").arg(i));
        if (i % 3 == 0)
            d.setDeadband(5);
        if (i % 5 == 0)
            d.setOnDelay(2000);
        if (i % 7 == 0)
            d.setOffDelay(1000);
        set.append(d);
    }
    return set;
}

QStringList rowsOf(const MAlarmListModel &model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        rows.append(model.index(r, MAlarmListModel::AlarmColumn).data().toString() +
                    QLatin1Char(' ') +
                    model.index(r, MAlarmListModel::StateColumn).data().toString());
    }
    return rows;
}

// Takes only the filters from the model, never its rows, so a mistake in the model's rows or
// sorting can't carry over into the expected text.
QStringList expectedRows(const MAlarmEngine &engine, const MAlarmListModel &model)
{
    struct Row
    {
        int priority;
        qint64 time;
        QString name;
        MAlarmEvent::State state;
    };
    QVector<Row> rows;
    for (int i = 0; i < engine.alarmCount(); ++i) {
        const MAlarmDefinition d = engine.definition(i);
        const MAlarmStatus s = engine.status(d.name());
        // An empty filter lets everything pass; filters that are set must all match.
        if (s.state() == MAlarmEvent::Normal ||
            (!model.areaFilter().isEmpty() && !model.areaFilter().contains(d.area())) ||
            (!model.priorityFilter().isEmpty() && !model.priorityFilter().contains(d.priority())) ||
            (!model.stateFilter().isEmpty() && !model.stateFilter().contains(s.state())))
            continue;
        rows.append({d.priority(), s.changedAt(), d.name(), s.state()});
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        // Negating the time puts the newest first within a priority; the name settles equal times,
        // since std::sort keeps no order among equals.
        return std::make_tuple(a.priority, -a.time, a.name) <
               std::make_tuple(b.priority, -b.time, b.name);
    });
    QStringList texts;
    for (const Row &r : rows)
        texts.append(r.name + QLatin1Char(' ') + MAlarmEvent::stateName(r.state));
    return texts;
}

} // namespace alarmsamples
