/*
 * Holds an alarm event as an implicitly shared value: copies share one EventData until a setter is
 * called, which first detaches a copy of its own, while the getters read what is shared. Equality
 * compares the pointers before the members. Two functions translate between states and the names
 * under which journals store them, both from one table indexed by the enum's numbers.
 */
#include "alarms/malarmevent.h"

#include <QSharedData>

namespace kelvora::alarms {

class EventData : public QSharedData
{
public:
    // A member added below has to be compared here too, or events that differ in it alone count as
    // equal.
    bool operator==(const EventData &o) const
    {
        return sequence == o.sequence && time == o.time && alarm == o.alarm &&
               oldState == o.oldState && newState == o.newState && value == o.value &&
               action == o.action && user == o.user && comment == o.comment && station == o.station;
    }

    qint64 sequence = 0;
    qint64 time = 0;
    QString alarm;
    MAlarmEvent::State oldState = MAlarmEvent::Normal;
    MAlarmEvent::State newState = MAlarmEvent::Normal;
    QVariant value;
    QString action;
    QString user;
    QString comment;
    QString station;
};

} // namespace kelvora::alarms

namespace {

// Indexed by the numbers of MAlarmEvent::State, so the order must be that of the enum: Shelved is
// 4 and finds "shelved". Journal rows hold these texts; after a change of one, stateFromName no
// longer knows the rows stored under the old text.
const char *const stateNames[] = {
    "normal",  "unacknowledged", "acknowledged",  "returned-unacknowledged",
    "shelved", "suppressed",     "out-of-service"};

} // namespace

MAlarmEvent::MAlarmEvent() : d(new kelvora::alarms::EventData) {}

MAlarmEvent::MAlarmEvent(const MAlarmEvent &other) = default;

MAlarmEvent &MAlarmEvent::operator=(const MAlarmEvent &other) = default;

MAlarmEvent::MAlarmEvent(MAlarmEvent &&other) noexcept = default;

MAlarmEvent &MAlarmEvent::operator=(MAlarmEvent &&other) noexcept = default;

MAlarmEvent::~MAlarmEvent() = default;

bool MAlarmEvent::operator==(const MAlarmEvent &other) const
{
    // Copies that still share their data are equal without comparing ten members.
    return d == other.d || *d == *other.d;
}

QString MAlarmEvent::stateName(State state)
{
    const int i = int(state);
    // A State cast from another number, such as 7, would read past the table.
    if (i < 0 || i > int(OutOfService))
        return QString();
    return QLatin1String(stateNames[i]);
}

bool MAlarmEvent::stateFromName(const QString &name, State *state)
{
    // A null `state` ends the loop before its first pass, so nothing is written through it.
    for (int i = 0; state && i <= int(OutOfService); ++i) {
        if (name == QLatin1String(stateNames[i])) {
            *state = State(i);
            return true;
        }
    }
    return false;
}

qint64 MAlarmEvent::sequence() const
{
    return d->sequence;
}

void MAlarmEvent::setSequence(qint64 sequence)
{
    d->sequence = sequence;
}

qint64 MAlarmEvent::time() const
{
    return d->time;
}

void MAlarmEvent::setTime(qint64 ms)
{
    d->time = ms;
}

QString MAlarmEvent::alarm() const
{
    return d->alarm;
}

void MAlarmEvent::setAlarm(const QString &alarm)
{
    d->alarm = alarm;
}

MAlarmEvent::State MAlarmEvent::oldState() const
{
    return d->oldState;
}

void MAlarmEvent::setOldState(State state)
{
    d->oldState = state;
}

MAlarmEvent::State MAlarmEvent::newState() const
{
    return d->newState;
}

void MAlarmEvent::setNewState(State state)
{
    d->newState = state;
}

QVariant MAlarmEvent::value() const
{
    return d->value;
}

void MAlarmEvent::setValue(const QVariant &value)
{
    d->value = value;
}

QString MAlarmEvent::action() const
{
    return d->action;
}

void MAlarmEvent::setAction(const QString &action)
{
    d->action = action;
}

QString MAlarmEvent::user() const
{
    return d->user;
}

void MAlarmEvent::setUser(const QString &user)
{
    d->user = user;
}

QString MAlarmEvent::comment() const
{
    return d->comment;
}

void MAlarmEvent::setComment(const QString &comment)
{
    d->comment = comment;
}

QString MAlarmEvent::station() const
{
    return d->station;
}

void MAlarmEvent::setStation(const QString &station)
{
    d->station = station;
}
