#ifndef KELVORA_EXAMPLES_PLANTSOURCE_H
#define KELVORA_EXAMPLES_PLANTSOURCE_H

// Where the panel's tank records come from: a data set of tanks (fields Name, Level and
// Pressure, one record a tank), its levels' recent history, and readings at an interval.

#include "datamodel/mdataset.h"

#include <QObject>
#include <QPointF>
#include <QVector>
#include <memory>

class MTrendSource;

class PlantSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The tank records; the source owns them and fills them at each reading.
    MDataSet &dataSet() { return set; }
    // The last `seconds` of each tank's level, in the records' order, ending now.
    virtual QVector<QVector<QPointF>> history(int seconds) = 0;
    // Starts reading every `intervalMs` milliseconds.
    virtual void start(int intervalMs) = 0;
    // Where the trend reads each tank's stored history, its tag the tank's name, as zoom and
    // pan ask for it; null (the default) where the source keeps no history but what
    // history() gives.
    virtual std::unique_ptr<MTrendSource> trendSource() const;
    // The number of readings so far.
    int readings() const { return count; }

signals:
    // New values are in the set; `levels` holds each tank's level at `timeMs`.
    void read(double timeMs, const QVector<double> &levels);
    // A reading or the history read failed, for the reason given; the readings go on.
    void failed(const QString &reason);

protected:
    // Counts a reading and tells the panel about it.
    void announce(double timeMs, const QVector<double> &levels);

    MDataSet set;

private:
    int count = 0;
};

#endif
