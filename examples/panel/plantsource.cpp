/*
 * Supplies no trend source by default, and counts each reading before emitting read(), so directly
 * connected slots find it in readings().
 */
#include "plantsource.h"

#include <widgets/mtrendsource.h>

std::unique_ptr<MTrendSource> PlantSource::trendSource() const
{
    return nullptr;
}

void PlantSource::announce(double timeMs, const QVector<double> &levels)
{
    ++count;
    emit read(timeMs, levels);
}
