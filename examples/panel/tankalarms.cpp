/*
 * Expands an alarm set over a list of tanks: a definition whose field holds a dot passes through
 * once, and one without is copied for each tank, so it vanishes when the list is empty.
 */
#include "tankalarms.h"

namespace {

bool namesATank(const QString &field)
{
    return field.contains(QLatin1Char('.'));
}

} // namespace

namespace tankalarms {

bool forTanks(const MAlarmSet &set, const QStringList &tanks, MAlarmSet &alarms, QString &error)
{
    MAlarmSet made;
    for (const MAlarmDefinition &d : set.definitions()) {
        if (namesATank(d.field())) {
            made.append(d);
            continue;
        }
        for (const QString &tank : tanks) {
            MAlarmDefinition copy = d;
            const QString prefix = tank + QLatin1Char('.');
            copy.setName(prefix + d.name());
            copy.setField(prefix + d.field());
            // A suppressor with a dot already names one tank's field, so every copy shares it
            // unchanged.
            if (!d.suppressedBy().isEmpty() && !namesATank(d.suppressedBy()))
                copy.setSuppressedBy(prefix + d.suppressedBy());
            copy.setArea(tank);
            copy.setMessage(d.message().isEmpty() ? tank
                                                  : tank + QStringLiteral(": ") + d.message());
            made.append(copy);
        }
    }
    // The caller's set is assigned only after validation, so a failure leaves it as it was.
    if (!made.validate(&error))
        return false;
    alarms = made;
    return true;
}

} // namespace tankalarms
