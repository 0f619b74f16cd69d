// A host that floods its alarms through an engine on an SQLite journal, for the crash test:
//   alarmflood DATABASE COUNT
// Alarms "Held", "Acked" and "Shelf" rise first; "Acked" is acknowledged and "Shelf" shelved
// for ten minutes. Then alarms A0000... rise one update each, COUNT of them. Every event the
// engine announces is printed as "SEQUENCE TIME ALARM OLD NEW" once announced, so that
// whoever kills the host knows what it was told. Exits 0 after "done", 1 with a message on
// any failure.
#include <alarms/malarmdefinition.h>
#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmset.h>
#include <sql/msqldataagent.h>

#include <QCoreApplication>
#include <QStringList>
#include <QVariantHash>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 start = 1700000000000;

MAlarmDefinition highAlarm(const QString &name)
{
    MAlarmDefinition definition;
    definition.setName(name);
    definition.setField(name.toLower());
    definition.setKind(MAlarmDefinition::High);
    definition.setLimit(50);
    definition.setPriority(2);
    return definition;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "alarmflood: %s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int count = args.value(2).toInt(&ok);
    if (args.size() != 3 || !ok || count < 1 || count > 10000)
        return fail(QStringLiteral("usage: alarmflood DATABASE COUNT (1 to 10000)"));

    // The smallest pipe Linux gives: the host gets at most a page of lines ahead of whoever
    // reads them, so that a reader that kills it after some lines kills it in its flood.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);

    MAlarmSet set;
    for (const char *name : {"Held", "Acked", "Shelf"})
        set.append(highAlarm(QLatin1String(name)));
    for (int i = 0; i < count; ++i)
        set.append(highAlarm(QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'))));

    MSqlDataAgent agent;
    if (!agent.Connect(args.at(1)))
        return fail(agent.errorString());
    MAlarmJournal journal(agent);
    if (!journal.create())
        return fail(journal.errorString());
    MAlarmEngine engine(set);
    engine.setStation(QStringLiteral("flood"));
    engine.setStore(&journal);
    QObject::connect(
        &engine, &MAlarmEngine::eventsOccurred, [](const QVector<MAlarmEvent> &events) {
            for (const MAlarmEvent &e : events) {
                std::printf("%lld %lld %s %s %s\n", e.sequence(), e.time(), qPrintable(e.alarm()),
                            qPrintable(MAlarmEvent::stateName(e.oldState())),
                            qPrintable(MAlarmEvent::stateName(e.newState())));
            }
            std::fflush(stdout);
        });
    if (!engine.restore(start) ||
        !engine.update(QVariantHash{{QStringLiteral("held"), 90.0},
                                    {QStringLiteral("acked"), 90.0},
                                    {QStringLiteral("shelf"), 90.0}},
                       start) ||
        !engine.acknowledge(QStringLiteral("Acked"), start + 1, QStringLiteral("anna")) ||
        !engine.shelve(QStringLiteral("Shelf"), 600000, start + 2, QStringLiteral("anna")))
        return fail(engine.errorString());
    for (int i = 0; i < count; ++i) {
        const QString field = QStringLiteral("a%1").arg(i, 4, 10, QLatin1Char('0'));
        if (!engine.update(QVariantHash{{field, 75.0 + i % 20}}, start + 10 + i))
            return fail(engine.errorString());
    }
    std::printf("done\n");
    return 0;
}
