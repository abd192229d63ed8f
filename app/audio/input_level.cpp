/*
 * Scales dBFS readings to a 0 to 1 meter level and derives the floor they are measured against.
 */
#include "app/audio/input_level.h"

#include <algorithm>
#include <cmath>

namespace parlavox::audio {

double inputLevel(double dbfs, double floorDb)
{
    if (std::isnan(dbfs) || !(floorDb > 0)) return 0.0;
    // With floorDb 60, a reading of -45 gives (-45 + 60) / 60 = 0.25.
    return (std::clamp(dbfs, -floorDb, 0.0) + floorDb) / floorDb;
}

double calibratedFloor(const QList<double>& readings)
{
    if (readings.isEmpty()) return kMeterFloorDb;
    double sum = 0.0;
    for (double reading : readings) sum += reading;
    return std::max(std::abs(sum / double(readings.size())), kMeterFloorDb);
}

} // namespace parlavox::audio
