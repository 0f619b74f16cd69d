#ifndef KELVORA_EXAMPLES_TANKALARMS_H
#define KELVORA_EXAMPLES_TANKALARMS_H

// The panel's alarms for its tanks. An alarm set names fields in one of two ways: a tank's
// field ("T01.Level") is one alarm of that tank, taken as it is; a field alone ("Level", as in
// the sample examples/data/tank-alarms.xml, written for one tank) makes the definition a
// pattern that every tank gets a copy of: named "T01.LevelHigh", on the field "T01.Level",
// suppressed by the tank's own field ("T01.Draining"), in the tank's area, its message led by
// the tank's name.

#include <alarms/malarmset.h>

#include <QStringList>

namespace tankalarms {

// The alarms of `set` for the tanks `tanks`; false, with `error` naming the alarm, when the
// set they make is not valid (two alarms of one name).
bool forTanks(const MAlarmSet &set, const QStringList &tanks, MAlarmSet &alarms, QString &error);

} // namespace tankalarms

#endif
