#ifndef KELVORA_TESTS_ALARMS_ALARMTESTING_H
#define KELVORA_TESTS_ALARMS_ALARMTESTING_H

// What the alarm tests share: definitions made in one line, an engine that records what it
// announces, and events written as the tool prints them.

#include <alarms/malarmdefinition.h>
#include <alarms/malarmengine.h>
#include <alarms/malarmevent.h>
#include <alarms/malarmset.h>

#include <QStringList>
#include <QVector>
#include <memory>
#include <string>

namespace alarmtesting {

/// A definition watching `field`, without delays or deadband unless given.
MAlarmDefinition alarm(const QString &name, const QString &field, MAlarmDefinition::Kind kind,
                       double limit, double deadband = 0.0, qint64 onDelay = 0,
                       qint64 offDelay = 0);

/// `event` as "TIME ALARM OLD>NEW" with " ACTION" for an operator's action.
std::string describe(const MAlarmEvent &event);

/// An engine over `set` that keeps every event it announces, in order.
class Recorder
{
public:
    explicit Recorder(const MAlarmSet &set);

    MAlarmEngine &engine() { return *own; }
    /// The events announced since the last call, described, and forgets them.
    std::vector<std::string> take();
    /// The events announced since the last take, as they came.
    QVector<MAlarmEvent> events;
    /// How many times eventsOccurred was emitted.
    int emissions = 0;

private:
    std::unique_ptr<MAlarmEngine> own;
};

} // namespace alarmtesting

#endif
