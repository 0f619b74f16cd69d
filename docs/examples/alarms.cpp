// Loads the tank's alarms, runs a few values and an operator's actions through an engine, and
// prints each change as it is announced, then the figures.
#include <alarms/malarmengine.h>
#include <alarms/malarmset.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: alarms TANK-ALARMS.xml\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    MAlarmSet set;
    QString error;
    if (!set.load(file.readAll(), &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(error));
        return 1;
    }

    MAlarmEngine engine(set);
    engine.setStation(QStringLiteral("control room"));
    QObject::connect(
        &engine, &MAlarmEngine::eventsOccurred, [](const QVector<MAlarmEvent> &events) {
            for (const MAlarmEvent &e : events) {
                std::printf(
                    "%6lld %-13s %s -> %s%s\n", static_cast<long long>(e.time()),
                    qPrintable(e.alarm()), qPrintable(MAlarmEvent::stateName(e.oldState())),
                    qPrintable(MAlarmEvent::stateName(e.newState())),
                    e.action().isEmpty()
                        ? ""
                        : qPrintable(QStringLiteral(" (%1 by %2)").arg(e.action(), e.user())));
            }
        });

    // Time comes from the caller, in ms: here from 0.
    engine.update({{QStringLiteral("Level"), 50},
                   {QStringLiteral("Pressure"), 5},
                   {QStringLiteral("Draining"), false}},
                  0);
    engine.update({{QStringLiteral("Level"), 92}}, 1000); // LevelHigh waits its 5 s on-delay
    engine.advanceTo(10000);                              // ... which ends at 6000
    engine.acknowledge(QStringLiteral("LevelHigh"), 11000, QStringLiteral("anna"));
    engine.update({{QStringLiteral("Pressure"), 13}}, 12000);
    engine.shelve(QStringLiteral("PressureHigh"), 60000, 13000, QStringLiteral("anna"),
                  QStringLiteral("relief valve under repair"));
    if (!engine.acknowledge(QStringLiteral("LevelHigh"), 14000))
        std::printf("refused: %s\n", qPrintable(engine.errorString()));
    engine.update({{QStringLiteral("Level"), 85}}, 15000);
    engine.advanceTo(80000); // the shelve ends at 73000: PressureHigh is announced anew

    const MAlarmStatistics figures = engine.statistics();
    std::printf("activations %lld, standing %d, next timer %lld\n",
                static_cast<long long>(figures.totalActivations()), figures.standingCount(),
                static_cast<long long>(engine.nextDueTime()));
    return 0;
}
