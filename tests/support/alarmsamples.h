#ifndef KELVORA_TESTS_ALARMSAMPLES_H
#define KELVORA_TESTS_ALARMSAMPLES_H

// Alarm sets for the tests of the alarm views, and the rows an alarm list shows as text.

#include <alarms/malarmset.h>

#include <QStringList>

class MAlarmEngine;
class MAlarmListModel;

namespace alarmsamples {

// Four alarms on three fields, without delays or deadbands:
//   T1-HighHigh  T1 >= 95  priority 1  North  "Tank 1 level high high"
//   T1-High      T1 >= 90  priority 2  North  "Tank 1 high"
//   T2-Low       T2 <= 10  priority 3  South  "Tank 2 low"
//   P-High       P  >= 8   priority 2  South  "Pressure high"
MAlarmSet tankAlarms();
// `count` alarms A0, A1... on the fields F0, F1..., high and low by turns at 50, priority 1 to
// 4 by turns, in the areas A0, A1 and A2 by turns; every third with a deadband of 5, every
// fifth with an on-delay of 2 s, every seventh with an off-delay of 1 s.
MAlarmSet manyAlarms(int count);

// The rows of the list, top to bottom, as "NAME STATE".
QStringList rowsOf(const MAlarmListModel &model);
// The rows the list is to show for the engine's statuses under the model's filters, in the
// default order (priority, then the newest change, then the name).
QStringList expectedRows(const MAlarmEngine &engine, const MAlarmListModel &model);

} // namespace alarmsamples

#endif
