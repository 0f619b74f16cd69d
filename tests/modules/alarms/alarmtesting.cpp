/*
 * Builds alarm definitions in one call, turns events into text, and gathers in a Recorder what its
 * own engine emits until take() hands it over and empties the list.
 */
#include "alarmtesting.h"

namespace alarmtesting {

MAlarmDefinition alarm(const QString &name, const QString &field, MAlarmDefinition::Kind kind,
                       double limit, double deadband, qint64 onDelay, qint64 offDelay)
{
    MAlarmDefinition a;
    a.setName(name);
    a.setField(field);
    a.setKind(kind);
    a.setLimit(limit);
    a.setDeadband(deadband);
    a.setOnDelay(onDelay);
    a.setOffDelay(offDelay);
    return a;
}

std::string describe(const MAlarmEvent &event)
{
    QString text = QStringLiteral("%1 %2 %3>%4")
                       .arg(event.time())
                       .arg(event.alarm(), MAlarmEvent::stateName(event.oldState()),
                            MAlarmEvent::stateName(event.newState()));
    if (!event.action().isEmpty())
        text += QLatin1Char(' ') + event.action();
    return text.toStdString();
}

Recorder::Recorder(const MAlarmSet &set) : own(new MAlarmEngine(set))
{
    // The slot holds this, so a Recorder must stay where it was built. A batch of three events
    // adds three to events but one to emissions.
    QObject::connect(own.get(), &MAlarmEngine::eventsOccurred,
                     [this](const QVector<MAlarmEvent> &made) {
                         events += made;
                         ++emissions;
                     });
}

std::vector<std::string> Recorder::take()
{
    std::vector<std::string> described;
    for (const MAlarmEvent &e : qAsConst(events))
        described.push_back(describe(e));
    // emissions is left alone, so it goes on counting across takes.
    events.clear();
    return described;
}

} // namespace alarmtesting
