// Fills a live trend with a history and a few live points, zooms it as the mouse wheel would,
// and saves a picture of it.
// usage: widgets OUTPUT.png
#include <widgets/mtrendwidget.h>

#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;

    MTrendWidget trend; // owns its curve group
    auto *level = static_cast<MTrendCurve *>(trend.group().AddCurve());
    level->name = QStringLiteral("Level");
    level->lineColor = QColor(0x1f, 0x77, 0xb4);
    level->pointStyle = 0;
    level->setValueAxis(std::make_unique<MFloatAxis>(level)); // owned by the curve
    MFloatAxis &axis = *level->valueAxis();
    axis.unitName = QStringLiteral("%");
    axis.minScale = 0;
    axis.maxScale = 100;
    axis.tl = {90.0, QColor(0xff, 0x80, 0x00), true};
    trend.updateFromGroup();

    // Two minutes of history, a point a second, as a history read gives it.
    const double start =
        double(QDateTime::fromString(QStringLiteral("2026-01-01T08:00:00Z"), Qt::ISODate)
                   .toMSecsSinceEpoch());
    QVector<QPointF> history;
    for (int s = 0; s < 120; ++s)
        history.append({start + 1000.0 * s, 50 + 30 * std::sin(s / 10.0)});
    trend.setPoints(0, history);
    // Live points; in real-time mode the shown minute ends at the newest.
    trend.appendPoint(0, start + 120000, 95);
    trend.appendPoint(0, start + 121000, 97);
    std::printf("shown: %.0f s ending at the newest point: %s\n",
                (trend.timeRangeEnd() - trend.timeRangeStart()) / 1000,
                trend.timeRangeEnd() == start + 121000 ? "yes" : "no");
    std::printf("level at 08:01:00: %.1f\n", trend.valuesAt(start + 60000).at(0));

    // The range to show, as zoom or pan would leave it.
    trend.setTimeRange(start + 90000, start + 121000);
    std::printf("real-time: %s, shown: %.0f s\n", trend.isRealTime() ? "yes" : "no",
                (trend.timeRangeEnd() - trend.timeRangeStart()) / 1000);

    trend.resize(800, 400);
    return trend.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
