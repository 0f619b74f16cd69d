// Keeps a tank level's history in an SQLite file with a spool beside it: the tag's compression,
// an hour of samples appended, the host's status, and the stored points read back as a trend
// reads them.
#include <history/mhistory.h>
#include <history/mhistorycompression.h>
#include <history/mhistoryreader.h>
#include <history/mhistorystatus.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString store = folder + QStringLiteral("/history.db");
    const QString spool = folder + QStringLiteral("/history.spool");
    QDir().mkpath(folder);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(store + suffix);
        QFile::remove(spool + suffix);
    }

    MHistory history;
    history.setSpoolFile(spool); // where appends wait while the store does not answer
    if (!history.open(store)) {
        std::fprintf(stderr, "%s\n", qPrintable(history.errorString()));
        return 1;
    }
    // The level in % of the tank: a stored point wherever the line between stored points
    // would miss a sample by more than 0.5 % of the span, and one at least every 10 minutes.
    MHistoryCompression level;
    level.setMethod(MHistoryCompression::SwingingDoor);
    level.setPercent(true);
    level.setSpan(0.0, 100.0);
    level.setDeviation(0.5);
    level.setMaxInterval(10 * 60 * 1000);
    if (!history.setCompression(QStringLiteral("level"), level)) {
        std::fprintf(stderr, "%s\n", qPrintable(history.errorString()));
        return 1;
    }

    // An hour of one sample a second from 08:00 UTC: the tank fills for half an hour, then
    // holds.
    const qint64 start = 1799049600000; // 2027-01-04T08:00:00Z
    QVector<MHistorySample> samples;
    for (int s = 0; s < 3600; ++s) {
        const double value = s < 1800 ? 40.0 + s / 100.0 : 58.0;
        samples.append({start + s * 1000, value, MHistorySample::Good});
    }
    if (!history.append(QStringLiteral("level"), samples)) {
        std::fprintf(stderr, "%s\n", qPrintable(history.errorString()));
        return 1;
    }
    const MHistoryStatus status = history.status();
    std::printf("store reachable: %s, queued points: %lld\n",
                status.isStoreReachable() ? "yes" : "no",
                static_cast<long long>(status.queuedPoints()));
    history.close(); // the newest sample is kept as the tag's tail

    // A reader of its own, as a trend's reader thread has: every stored point of the hour.
    MHistoryReader reader(store);
    QVector<QPointF> points;
    QString error;
    if (!reader.read(QStringLiteral("level"), start, start + 3599999, 0, points, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d points for %d samples:\n", int(points.size()), int(samples.size()));
    for (const QPointF &p : points)
        std::printf("  +%4.0f s  %.2f\n", (p.x() - double(start)) / 1000.0, p.y());
    return 0;
}
