/*
 * Checks a step against the kept statuses before it changes events or statuses, so a refused step
 * leaves both as they were.
 */
#include "memorystore.h"

#include <QSet>

bool MemoryStore::store(QVector<MAlarmEvent> &batch, const QVector<MAlarmStatus> &statuses,
                        QStringList *conflicts, QString *error)
{
    ++calls;
    if (failures > 0) {
        --failures;
        *error = QStringLiteral("disk full");
        return false;
    }
    *conflicts = alwaysConflicting;
    // Only an alarm's first event is compared with its kept state, since later ones in the batch
    // follow on from it. An alarm not kept yet counts as Normal.
    QSet<QString> checked;
    for (const MAlarmEvent &e : qAsConst(batch)) {
        if (checked.contains(e.alarm()))
            continue;
        checked.insert(e.alarm());
        const auto stored = kept.constFind(e.alarm());
        const MAlarmEvent::State state =
            stored == kept.cend() ? MAlarmEvent::Normal : stored.value().state();
        if (state != e.oldState() && !conflicts->contains(e.alarm()))
            conflicts->append(e.alarm());
    }
    if (!conflicts->isEmpty())
        return false;
    for (MAlarmEvent &e : batch) {
        // Numbers go on across batches: after three stored events the next gets 4.
        e.setSequence(events.size() + 1);
        events.append(e);
    }
    for (const MAlarmStatus &s : statuses)
        kept.insert(s.alarm(), s);
    return true;
}

bool MemoryStore::statuses(QVector<MAlarmStatus> *statuses, QString *error)
{
    Q_UNUSED(error);
    statuses->clear();
    for (const MAlarmStatus &s : qAsConst(kept))
        statuses->append(s);
    return true;
}
