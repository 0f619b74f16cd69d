// A host of a history, for the crash tests:
//   historyhost STORE SPOOL spool COUNT   appends COUNT samples of the tag "level", one append
//                                         each (time 1700000000000 + 1000 i, value i), printing
//                                         "appended I" once each append returned; then "done"
//   historyhost STORE SPOOL flush KILL    forwards what the spool holds, printing "flushed N"
//                                         for each batch the flusher stored; after KILL of them
//                                         (0: never) it kills itself with SIGKILL; "done" once
//                                         the spool is empty
// Compression None: every sample is a point. A PostgreSQL password comes through PGPASSWORD.
// Exits 0 after "done", 1 with a message on any failure.
#include <history/mhistory.h>

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 start = 1700000000000;

int fail(const QString &what)
{
    std::fprintf(stderr, "historyhost: %s\n", qPrintable(what));
    return 1;
}

int spool(MHistory &history, int count)
{
    for (int i = 0; i < count; ++i) {
        MHistorySample sample;
        sample.time = start + 1000 * qint64(i);
        sample.value = i;
        if (!history.append(QStringLiteral("level"), QVector<MHistorySample>{sample}))
            return fail(history.errorString());
        std::printf("appended %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

int flush(MHistory &history, int killAfter)
{
    int flushes = 0;
    QObject::connect(&history, &MHistory::flushed, [&flushes, killAfter](qint64 points) {
        std::printf("flushed %lld\n", points);
        std::fflush(stdout);
        if (++flushes == killAfter)
            ::kill(::getpid(), SIGKILL);
    });
    if (!history.flushNow(4000))
        return fail(history.errorString());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int number = args.value(4).toInt(&ok);
    const QString mode = args.value(3);
    if (args.size() != 5 || !ok || number < 0 || number > 100000 ||
        (mode != QLatin1String("spool") && mode != QLatin1String("flush")))
        return fail(QStringLiteral("usage: historyhost STORE SPOOL spool COUNT|flush KILL"));

    // The smallest pipe Linux gives, so that whoever reads the lines and kills the host kills
    // it at most a page of lines later.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);

    MHistory history;
    history.setSpoolFile(args.at(2));
    history.setWriteTimeout(300);
    history.setFlushInterval(20);
    if (!history.open(args.at(1)))
        return fail(history.errorString());
    const int result =
        mode == QLatin1String("spool") ? spool(history, number) : flush(history, number);
    if (result != 0)
        return result;
    std::printf("done\n");
    return 0;
}
