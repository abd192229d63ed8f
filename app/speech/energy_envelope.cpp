/*
 * Turns samples into a loudness curve in two passes, the mean square of each frame and then a
 * moving average over up to five frames, which evens out dips of a single frame.
 */
#include "app/speech/energy_envelope.h"

#include <algorithm>

namespace parlavox::speech {

std::vector<double> frameEnergies(std::span<const float> samples, int frameLength)
{
    if (frameLength <= 0) return {};
    // Integer division drops the partial frame: 1000 samples at 320 give 3 frames and leave 40
    // unread.
    const std::size_t frames = samples.size() / std::size_t(frameLength);
    std::vector<double> energies(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        const float* frame = samples.data() + f * std::size_t(frameLength);
        for (int i = 0; i < frameLength; ++i) sum += double(frame[i]) * double(frame[i]);
        energies[f] = sum / frameLength;
    }
    return energies;
}

std::vector<double> smoothEnergies(const std::vector<double>& energies)
{
    const auto n = static_cast<std::ptrdiff_t>(energies.size());
    std::vector<double> smoothed(energies.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const auto from = std::max<std::ptrdiff_t>(0, i - 2);
        const auto to = std::min<std::ptrdiff_t>(n - 1, i + 2);
        double sum = 0.0;
        for (auto k = from; k <= to; ++k) sum += energies[std::size_t(k)];
        // The divisor shrinks at the edges, to 3 for the first of many frames, so edge values are
        // not pulled towards zero.
        smoothed[std::size_t(i)] = sum / double(to - from + 1);
    }
    return smoothed;
}

std::vector<double> energyEnvelope(std::span<const float> samples, int frameLength)
{
    return smoothEnergies(frameEnergies(samples, frameLength));
}

} // namespace parlavox::speech
