#ifndef KELVORA_EXAMPLES_TANKSOURCE_H
#define KELVORA_EXAMPLES_TANKSOURCE_H

// A simulated plant: tanks whose levels and pressures drift, read every few hundred
// milliseconds into a data set, as a data agent would fill it.

#include "plantsource.h"

#include <QRandomGenerator>
#include <QTimer>

class TankSource : public PlantSource
{
    Q_OBJECT

public:
    // `tanks` records: fields Name, Level (%) and Pressure (bar).
    explicit TankSource(int tanks, QObject *parent = nullptr);

    // One point a second.
    QVector<QVector<QPointF>> history(int seconds) override;
    void start(int intervalMs) override;

private:
    void step();
    void drift(int tank);

    QVector<double> levels;
    QVector<double> pressures;
    QRandomGenerator random{20260101};
    QTimer timer;
};

#endif
