/*
 * Decides from the smoothed energy envelope whether buffered audio can be cut now, and where; no
 * value means waiting for more samples.
 */
#include "live_cut.h"

#include "app/speech/energy_envelope.h"

#include <algorithm>

namespace parlavox::speech {

QString LiveCut::toString() const
{
    return QStringLiteral("LiveCut(%1, hasSpeech: %2)")
        .arg(position)
        .arg(hasSpeech ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

LiveCut quietestCut(const std::vector<double>& envelope)
{
    std::size_t frame = 2 * kLiveLongSearchStartFrame;
    double lowest = 0.0;
    bool found = false;
    const std::size_t end = std::min<std::size_t>(envelope.size(), 2 * kLiveLongSearchStartFrame);
    for (std::size_t i = kLiveLongSearchStartFrame; i < end; ++i) {
        // The strict comparison keeps the earliest of equal frames. Frame 250 as the quietest
        // gives position 80000, which is 5 s.
        if (!found || envelope[i] < lowest) {
            lowest = envelope[i];
            frame = i;
            found = true;
        }
    }
    const std::size_t position = std::clamp<std::size_t>(frame * liveFrameSamples, kLiveMinimumWindow,
                                                         kLiveMaximumWindow);
    return LiveCut{position, true};
}

} // namespace

std::optional<LiveCut> findLiveCut(std::span<const float> samples)
{
    if (samples.size() < kLiveMinimumWindow) return std::nullopt;
    const std::vector<double> envelope = energyEnvelope(samples, liveFrameSamples);
    double peak = 0.0;
    for (double value : envelope) peak = std::max(peak, value);
    // Energy is a squared amplitude, so this limit matches an RMS level of 0.001.
    if (peak < 1e-6) return LiveCut{samples.size(), false};
    if (samples.size() < kLiveMaximumWindow) {
        // The threshold follows the buffer's own peak: with a peak of 0.01, one tail frame at
        // 0.0002 or more is enough to keep waiting.
        const std::size_t tail = std::min(kLiveQuietTailFrames, envelope.size());
        for (std::size_t i = envelope.size() - tail; i < envelope.size(); ++i) {
            if (envelope[i] >= 0.02 * peak) return std::nullopt;
        }
        return LiveCut{samples.size(), true};
    }
    return quietestCut(envelope);
}

} // namespace parlavox::speech
