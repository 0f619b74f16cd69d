// One station of a shared journal, for the two-station tests:
//   alarmstation CONNECTION STATION
// runs an engine with the alarm "Tank" (High, limit 50, on the field "level") on the journal
// and takes one command a line from standard input, answering each with one line:
//   raise TIME      level 90 at TIME          -> "ok" or "error: REASON"
//   clear TIME      level 10 at TIME          -> "ok" or "error: REASON"
//   ack TIME        acknowledge at TIME       -> "ok" or "refused: REASON"
//   state           the state Tank shows      -> its name
// The password comes from PGPASSWORD, never from the command line. Exits 0 at the end of
// its input, 1 with a message when it cannot start.
#include <alarms/malarmdefinition.h>
#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmset.h>
#include <sql/msqldataagent.h>

#include <QCoreApplication>
#include <QStringList>
#include <QVariantHash>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int fail(const QString &what)
{
    std::fprintf(stderr, "alarmstation: %s\n", qPrintable(what));
    return 1;
}

void answer(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: alarmstation CONNECTION STATION"));
    MAlarmDefinition tank;
    tank.setName(QStringLiteral("Tank"));
    tank.setField(QStringLiteral("level"));
    tank.setLimit(50);
    MAlarmSet set;
    set.append(tank);

    MSqlDataAgent agent;
    if (!agent.Connect(args.at(1)))
        return fail(agent.errorString());
    MAlarmJournal journal(agent);
    if (!journal.check())
        return fail(journal.errorString());
    MAlarmEngine engine(set);
    engine.setStation(args.at(2));
    engine.setStore(&journal);
    if (!engine.restore(0))
        return fail(engine.errorString());
    answer(QStringLiteral("ready"));

    std::string text;
    while (std::getline(std::cin, text)) {
        const QStringList words = QString::fromStdString(text).split(QLatin1Char(' '));
        const QString command = words.value(0);
        const qint64 time = words.value(1).toLongLong();
        if (command == QLatin1String("state")) {
            answer(MAlarmEvent::stateName(engine.status(QStringLiteral("Tank")).state()));
        } else if (command == QLatin1String("ack")) {
            answer(engine.acknowledge(QStringLiteral("Tank"), time, args.at(2))
                       ? QStringLiteral("ok")
                       : QStringLiteral("refused: ") + engine.errorString());
        } else if (command == QLatin1String("raise") || command == QLatin1String("clear")) {
            const double level = command == QLatin1String("raise") ? 90.0 : 10.0;
            answer(engine.update(QVariantHash{{QStringLiteral("level"), level}}, time)
                       ? QStringLiteral("ok")
                       : QStringLiteral("error: ") + engine.errorString());
        } else {
            answer(QStringLiteral("error: unknown command '%1'").arg(command));
        }
    }
    return 0;
}
