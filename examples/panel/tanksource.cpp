/*
 * Simulates the plant as random walks, one level and one pressure a tank. The exact values live in
 * two arrays, and drift() moves them and writes them rounded into the records. The constructor,
 * the history and each timer tick all go through it, so the live readings continue where the
 * history ended.
 */
#include "tanksource.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <QDateTime>

namespace {

// Fields are numbered in the order they are added, and the code below writes them by number: 0
// name, 1 level, 2 pressure.
void addField(MDataType &type, const QString &name, const QString &alias, int valueType)
{
    auto *f = new MDataFieldType;
    f->name = name;
    f->alias = alias;
    f->valueTypeId = valueType;
    type.AddField(f);
}

} // namespace

TankSource::TankSource(int tanks, QObject *parent) : PlantSource(parent)
{
    MDataType &type = set.DataType();
    addField(type, QStringLiteral("Name"), QStringLiteral("Tank"), QMetaType::QString);
    addField(type, QStringLiteral("Level"), QStringLiteral("Level (%)"), QMetaType::Int);
    addField(type, QStringLiteral("Pressure"), QStringLiteral("Pressure (bar)"), QMetaType::Int);
    for (int i = 0; i < tanks; ++i) {
        // Spreads the levels evenly from 3 to 97: four tanks start near 3, 34, 66 and 97. qMax()
        // avoids a division by zero for a single tank, which starts at 3.
        levels.append(3 + 94.0 * i / qMax(1, tanks - 1));
        // Gives 2, 7, 12 and 5 for the first four tanks.
        pressures.append(2 + (5 * i) % 12);
        MDataFieldValue name(QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        set.SetFieldValueByIndex(name, 0, i);
    }
    for (int i = 0; i < tanks; ++i)
        drift(i);
    connect(&timer, &QTimer::timeout, this, &TankSource::step);
}

QVector<QVector<QPointF>> TankSource::history(int seconds)
{
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    QVector<QVector<QPointF>> points(levels.size());
    // The walk runs on from the start values; the tanks are now where it ends.
    for (int s = seconds; s >= 0; --s) {
        for (int i = 0; i < levels.size(); ++i) {
            drift(i);
            // One point a second with both ends included, so 120 seconds give 121 points, the last
            // at `now`.
            points[i].append({now - 1000.0 * s, levels.at(i)});
        }
    }
    return points;
}

void TankSource::start(int intervalMs)
{
    timer.start(intervalMs);
}

void TankSource::step()
{
    for (int i = 0; i < levels.size(); ++i)
        drift(i);
    announce(double(QDateTime::currentMSecsSinceEpoch()), levels);
}

// A random walk that stays within the tank; the record gets the rounded values.
void TankSource::drift(int tank)
{
    double &level = levels[tank];
    // A step lies between -1.5 and 1.5. The unrounded value is kept, so small steps add up even
    // while the record's whole number stands still.
    level = qBound(0.0, level + (random.generateDouble() - 0.5) * 3.0, 100.0);
    double &pressure = pressures[tank];
    pressure = qBound(0.0, pressure + (random.generateDouble() - 0.5) * 0.6, 14.0);
    MDataFieldValue l(qRound(level));
    set.SetFieldValueByIndex(l, 1, tank);
    MDataFieldValue p(qRound(pressure));
    set.SetFieldValueByIndex(p, 2, tank);
}
