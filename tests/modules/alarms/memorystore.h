#ifndef KELVORA_TESTS_ALARMS_MEMORYSTORE_H
#define KELVORA_TESTS_ALARMS_MEMORYSTORE_H

// A store that keeps events and statuses in memory, as a journal shared by stations keeps
// them: a step is stored only where each alarm's stored status still shows the state its
// first event starts from; otherwise the alarm is named as a conflict and nothing is stored.

#include <alarms/malarmstore.h>

#include <QHash>
#include <QVector>

class MemoryStore : public MAlarmStore
{
public:
    bool store(QVector<MAlarmEvent> &events, const QVector<MAlarmStatus> &statuses,
               QStringList *conflicts, QString *error) override;
    bool statuses(QVector<MAlarmStatus> *statuses, QString *error) override;

    /// Another station's change: `status` becomes the stored one.
    void changeElsewhere(const MAlarmStatus &status) { kept.insert(status.alarm(), status); }

    /// The events stored, in order, numbered from 1.
    QVector<MAlarmEvent> events;
    /// The stored statuses by alarm.
    QHash<QString, MAlarmStatus> kept;
    /// How many calls of store() fail (with "disk full") before one succeeds again.
    int failures = 0;
    /// Alarms store() names as conflicts every time, whatever is stored: a store that another
    /// station keeps changing, or one that misbehaves.
    QStringList alwaysConflicting;
    /// How many times store() was called.
    int calls = 0;
};

#endif
