#pragma once

#include <QList>

namespace parlavox::audio {

// The one scale of every level meter (the microphone test, the dictate panel, the overlay): a
// reading in dBFS against a floor given as a dB magnitude; the floor and anything quieter give
// 0, full scale and above give 1.
double inputLevel(double dbfs, double floorDb);

// The microphone test's floor, -60 dBFS, and the shallowest floor a take calibrates to.
inline constexpr double kMeterFloorDb = 60.0;

// A take's floor from its first readings: the magnitude of their mean, never shallower than
// kMeterFloorDb. Readings louder than -60 dBFS are speech, not the room's noise; a floor
// measured on them would flatten the meter for the whole take.
double calibratedFloor(const QList<double>& readings);

} // namespace parlavox::audio
