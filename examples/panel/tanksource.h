#ifndef KELVORA_EXAMPLES_TANKSOURCE_H
#define KELVORA_EXAMPLES_TANKSOURCE_H

// A simulated plant: tanks whose levels and pressures drift, read every few hundred
// milliseconds into a data set, as a data agent would fill it.

#include <QObject>
#include <QPointF>
#include <QRandomGenerator>
#include <QTimer>
#include <QVector>

class MDataSet;

class TankSource : public QObject
{
    Q_OBJECT

public:
    // Fills `set` (not owned) with `tanks` records: fields Name, Level (%) and Pressure (bar).
    TankSource(MDataSet &set, int tanks, QObject *parent = nullptr);

    // The last `seconds` of each tank's level, one point a second, ending now.
    QVector<QVector<QPointF>> history(int seconds);
    // Starts reading every `intervalMs` milliseconds.
    void start(int intervalMs);
    // The number of readings so far.
    int readings() const { return count; }

signals:
    // New values are in the set; `levels` holds each tank's level at `timeMs`.
    void read(double timeMs, const QVector<double> &levels);

private:
    void step();
    void drift(int tank);

    MDataSet &set;
    QVector<double> levels;
    QVector<double> pressures;
    QRandomGenerator random{20260101};
    QTimer timer;
    int count = 0;
};

#endif
