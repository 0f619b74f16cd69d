/*
 * Counts a reading before signaling it, so slots see it counted.
 */
#include "plantsource.h"

void PlantSource::announce(double timeMs, const QVector<double> &levels)
{
    ++count;
    emit read(timeMs, levels);
}
