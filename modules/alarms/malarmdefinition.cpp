/*
 * Keeps the settings of one alarm in a shared data block and translates alarm kinds to and from
 * their saved names. Copies of a definition point to the same block until a setter writes through
 * the non-const pointer, which first gives that definition a block of its own. Getters are const
 * and never cause such a copy. The setters store what they get without checking it.
 */
#include "alarms/malarmdefinition.h"

#include <QSharedData>

namespace kelvora::alarms {

// The base class carries the reference count. A new setting needs a field with its default here
// and a place in the comparison below, or changes to it go unnoticed.
class DefinitionData : public QSharedData
{
public:
    // Doubles are compared exactly, so a limit computed as 0.1 + 0.2 differs from one set to 0.3.
    bool operator==(const DefinitionData &o) const
    {
        return name == o.name && field == o.field && kind == o.kind && limit == o.limit &&
               deadband == o.deadband && onDelay == o.onDelay && offDelay == o.offDelay &&
               priority == o.priority && message == o.message && area == o.area &&
               suppressedBy == o.suppressedBy;
    }

    QString name;
    QString field;
    MAlarmDefinition::Kind kind = MAlarmDefinition::High;
    double limit = 0.0;
    double deadband = 0.0;
    qint64 onDelay = 0;
    qint64 offDelay = 0;
    int priority = 4;
    QString message;
    QString area;
    QString suppressedBy;
};

} // namespace kelvora::alarms

namespace {

struct KindName
{
    MAlarmDefinition::Kind kind;
    const char *name;
};

// One table serves both directions, so a kind and its name cannot drift apart. The names are the
// saved form; renaming one makes older saved definitions unreadable.
const KindName kindNames[] = {{MAlarmDefinition::HighHigh, "HighHigh"},
                              {MAlarmDefinition::High, "High"},
                              {MAlarmDefinition::Low, "Low"},
                              {MAlarmDefinition::LowLow, "LowLow"}};

} // namespace

MAlarmDefinition::MAlarmDefinition() : d(new kelvora::alarms::DefinitionData) {}

MAlarmDefinition::MAlarmDefinition(const MAlarmDefinition &other) = default;

MAlarmDefinition &MAlarmDefinition::operator=(const MAlarmDefinition &other) = default;

// Leaves `other` without a data block, so even its getters must not be called until it is assigned
// to.
MAlarmDefinition::MAlarmDefinition(MAlarmDefinition &&other) noexcept = default;

MAlarmDefinition &MAlarmDefinition::operator=(MAlarmDefinition &&other) noexcept = default;

MAlarmDefinition::~MAlarmDefinition() = default;

bool MAlarmDefinition::operator==(const MAlarmDefinition &other) const
{
    // Copies that still share a block are equal without a look at the fields.
    return d == other.d || *d == *other.d;
}

QString MAlarmDefinition::name() const
{
    return d->name;
}

void MAlarmDefinition::setName(const QString &name)
{
    d->name = name;
}

QString MAlarmDefinition::field() const
{
    return d->field;
}

void MAlarmDefinition::setField(const QString &field)
{
    d->field = field;
}

MAlarmDefinition::Kind MAlarmDefinition::kind() const
{
    return d->kind;
}

void MAlarmDefinition::setKind(Kind kind)
{
    d->kind = kind;
}

bool MAlarmDefinition::isHighKind() const
{
    // Any value other than these two counts as low, even one outside the enum.
    return d->kind == HighHigh || d->kind == High;
}

double MAlarmDefinition::limit() const
{
    return d->limit;
}

void MAlarmDefinition::setLimit(double limit)
{
    d->limit = limit;
}

double MAlarmDefinition::deadband() const
{
    return d->deadband;
}

void MAlarmDefinition::setDeadband(double deadband)
{
    d->deadband = deadband;
}

qint64 MAlarmDefinition::onDelay() const
{
    return d->onDelay;
}

void MAlarmDefinition::setOnDelay(qint64 ms)
{
    d->onDelay = ms;
}

qint64 MAlarmDefinition::offDelay() const
{
    return d->offDelay;
}

void MAlarmDefinition::setOffDelay(qint64 ms)
{
    d->offDelay = ms;
}

int MAlarmDefinition::priority() const
{
    return d->priority;
}

void MAlarmDefinition::setPriority(int priority)
{
    d->priority = priority;
}

QString MAlarmDefinition::message() const
{
    return d->message;
}

void MAlarmDefinition::setMessage(const QString &message)
{
    d->message = message;
}

QString MAlarmDefinition::area() const
{
    return d->area;
}

void MAlarmDefinition::setArea(const QString &area)
{
    d->area = area;
}

QString MAlarmDefinition::suppressedBy() const
{
    return d->suppressedBy;
}

void MAlarmDefinition::setSuppressedBy(const QString &field)
{
    d->suppressedBy = field;
}

QString MAlarmDefinition::kindName(Kind kind)
{
    for (const KindName &k : kindNames) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    // Reached only for a number cast to Kind that is not in the table.
    return QString();
}

bool MAlarmDefinition::kindFromName(const QString &name, Kind *kind)
{
    for (const KindName &k : kindNames) {
        // The match is exact, including case: "High" is found, "high" is not.
        if (kind && name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}
