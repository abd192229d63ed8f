#pragma once

#include <span>
#include <vector>

namespace parlavox::speech {

// Mean of the squared samples of each whole frame (a partial last frame is left out).
std::vector<double> frameEnergies(std::span<const float> samples, int frameLength);
// Each value replaced by the mean of frames i-2..i+2 that exist.
std::vector<double> smoothEnergies(const std::vector<double>& energies);
// frameEnergies smoothed: the loudness envelope used to find pauses.
std::vector<double> energyEnvelope(std::span<const float> samples, int frameLength);

} // namespace parlavox::speech
