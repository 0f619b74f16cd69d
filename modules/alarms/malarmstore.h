#ifndef KELVORA_ALARMS_MALARMSTORE_H
#define KELVORA_ALARMS_MALARMSTORE_H

#include "alarms/malarmevent.h"
#include "alarms/malarmstatus.h"
#include "kelvora_alarms_export.h"

#include <QString>
#include <QStringList>
#include <QVector>

/// Where an engine keeps its events before it announces them: a journal.
///
/// An engine with a store hands it the events of each call, and announces them only once the
/// store has kept them. A store shared by several stations keeps one status per alarm and
/// stores a step only where every alarm's stored status still is the one the step starts
/// from, so that of two stations seeing one change, one stores it.
class KELVORA_ALARMS_EXPORT MAlarmStore
{
public:
    virtual ~MAlarmStore();

    /// Stores `events` (one engine step, in order) with the statuses they leave (one per
    /// alarm that has events, in the engine's order), all or nothing, and gives each event
    /// its sequence number. True when stored. False with `conflicts` naming the alarms whose
    /// stored status no longer is the one the events start from (another station changed
    /// them; nothing stored), or with empty `conflicts` and `error` on a failure. The events
    /// of one alarm start from the status it has in the store: its state() is the first of
    /// those events' oldState() (an alarm the store has no status of starts Normal). The
    /// pointers are never null.
    virtual bool store(QVector<MAlarmEvent> &events, const QVector<MAlarmStatus> &statuses,
                       QStringList *conflicts, QString *error) = 0;
    /// The stored statuses of every alarm, to start from or to take after a conflict; false
    /// with `error` when they cannot be read. The pointers are never null.
    virtual bool statuses(QVector<MAlarmStatus> *statuses, QString *error) = 0;

protected:
    /// A store: for derived classes only.
    MAlarmStore() = default;
    /// A copy of `other`'s interface part, for derived classes that copy.
    MAlarmStore(const MAlarmStore &other) = default;
    /// Assigns the interface part, for derived classes that assign.
    MAlarmStore &operator=(const MAlarmStore &other) = default;
};

#endif
