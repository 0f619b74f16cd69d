/*
 * Holds one alarm's status as a value whose copies share a StatusData block until one of them is
 * changed. Getters read through the const pointer, while setters use the non-const one, which
 * detaches first, so a write does not show in other copies. The setters check nothing and leave
 * related fields as they are. Two static functions turn the shelving kind into its stored name and
 * back through one table.
 */
#include "alarms/malarmstatus.h"

#include <QSharedData>

namespace kelvora::alarms {

class StatusData : public QSharedData
{
public:
    // A field added to this class needs a term here too, or statuses that differ in it alone
    // compare equal.
    bool operator==(const StatusData &o) const
    {
        return alarm == o.alarm && state == o.state && processState == o.processState &&
               shelving == o.shelving && shelvedUntil == o.shelvedUntil &&
               suppressed == o.suppressed && outOfService == o.outOfService &&
               changedAt == o.changedAt && value == o.value && conditionSince == o.conditionSince;
    }

    QString alarm;
    MAlarmEvent::State state = MAlarmEvent::Normal;
    MAlarmEvent::State processState = MAlarmEvent::Normal;
    MAlarmStatus::Shelving shelving = MAlarmStatus::NotShelved;
    qint64 shelvedUntil = 0;
    bool suppressed = false;
    bool outOfService = false;
    qint64 changedAt = 0;
    QVariant value;
    // -1 marks that no delay is pending, because 0 is itself a valid time in ms since 1970.
    qint64 conditionSince = -1;
};

} // namespace kelvora::alarms

namespace {

// Indexed by the Shelving value, so the order must follow the enum, with the name of ShelvedOnce
// last.
const char *const shelvingNames[] = {"no", "for", "once"};

} // namespace

MAlarmStatus::MAlarmStatus() : d(new kelvora::alarms::StatusData) {}

MAlarmStatus::MAlarmStatus(const MAlarmStatus &other) = default;

MAlarmStatus &MAlarmStatus::operator=(const MAlarmStatus &other) = default;

MAlarmStatus::MAlarmStatus(MAlarmStatus &&other) noexcept = default;

MAlarmStatus &MAlarmStatus::operator=(MAlarmStatus &&other) noexcept = default;

MAlarmStatus::~MAlarmStatus() = default;

bool MAlarmStatus::operator==(const MAlarmStatus &other) const
{
    // Copies that still share one block are equal without a look at their fields.
    return d == other.d || *d == *other.d;
}

QString MAlarmStatus::alarm() const
{
    return d->alarm;
}

void MAlarmStatus::setAlarm(const QString &alarm)
{
    d->alarm = alarm;
}

MAlarmEvent::State MAlarmStatus::state() const
{
    return d->state;
}

void MAlarmStatus::setState(MAlarmEvent::State state)
{
    d->state = state;
}

MAlarmEvent::State MAlarmStatus::processState() const
{
    return d->processState;
}

void MAlarmStatus::setProcessState(MAlarmEvent::State state)
{
    d->processState = state;
}

MAlarmStatus::Shelving MAlarmStatus::shelving() const
{
    return d->shelving;
}

void MAlarmStatus::setShelving(Shelving shelving)
{
    d->shelving = shelving;
}

qint64 MAlarmStatus::shelvedUntil() const
{
    return d->shelvedUntil;
}

void MAlarmStatus::setShelvedUntil(qint64 ms)
{
    d->shelvedUntil = ms;
}

bool MAlarmStatus::isSuppressed() const
{
    return d->suppressed;
}

void MAlarmStatus::setSuppressed(bool suppressed)
{
    d->suppressed = suppressed;
}

bool MAlarmStatus::isOutOfService() const
{
    return d->outOfService;
}

void MAlarmStatus::setOutOfService(bool outOfService)
{
    d->outOfService = outOfService;
}

qint64 MAlarmStatus::changedAt() const
{
    return d->changedAt;
}

void MAlarmStatus::setChangedAt(qint64 ms)
{
    d->changedAt = ms;
}

QVariant MAlarmStatus::value() const
{
    return d->value;
}

void MAlarmStatus::setValue(const QVariant &value)
{
    d->value = value;
}

qint64 MAlarmStatus::conditionSince() const
{
    return d->conditionSince;
}

void MAlarmStatus::setConditionSince(qint64 ms)
{
    d->conditionSince = ms;
}

QString MAlarmStatus::shelvingName(Shelving shelving)
{
    const int i = int(shelving);
    // A cast can put a number outside the enumerators into the enum, so the range is checked
    // before it becomes an index.
    if (i < 0 || i > int(ShelvedOnce))
        return QString();
    return QLatin1String(shelvingNames[i]);
}

bool MAlarmStatus::shelvingFromName(const QString &name, Shelving *shelving)
{
    // The null test is part of the loop condition, so a null shelving skips the loop and ends in
    // false. The match is exact, including case: "once" matches at i = 2 and gives ShelvedOnce,
    // "Once" gives false.
    for (int i = 0; shelving && i <= int(ShelvedOnce); ++i) {
        if (name == QLatin1String(shelvingNames[i])) {
            *shelving = Shelving(i);
            return true;
        }
    }
    return false;
}
