/*
 * Splits long audio into consecutive chunks without gaps or overlap, preferring quiet places so
 * that words are less likely to be cut. Audio of up to 8 s, empty audio included, comes back as a
 * single chunk.
 */
#include "app/speech/speech_chunk_plan.h"

#include "app/speech/energy_envelope.h"

#include <algorithm>
#include <limits>

namespace parlavox::speech {

QString SpeechSegment::toString() const
{
    return QStringLiteral("SpeechSegment(%1-%2)").arg(start).arg(end);
}

std::vector<SpeechSegment> planSpeechChunks(std::span<const float> samples)
{
    constexpr std::int64_t kMaximum = 128'000;   // 8 s
    constexpr std::int64_t kMinimum = 32'000;    // 2 s
    constexpr std::int64_t kSearchSpan = 64'000; // 4 s
    constexpr std::int64_t kFrame = 320;         // 20 ms

    const auto n = static_cast<std::int64_t>(samples.size());
    if (n <= kMaximum) return {SpeechSegment{0, n}};

    const std::vector<double> energies = energyEnvelope(samples, int(kFrame));
    const auto frames = static_cast<std::int64_t>(energies.size());
    std::vector<SpeechSegment> plan;
    std::int64_t start = 0;
    while (n - start > kMaximum) {
        const std::int64_t limit = start + kMaximum;
        // For a chunk starting at 0 the search covers samples 64,000 to 128,000, which are frames
        // 200 to 399. If frame 300 is the quietest, the cut falls at sample 96,000.
        const std::int64_t from = std::clamp(limit - kSearchSpan, start + kMinimum, limit);
        std::int64_t bestFrame = limit / kFrame;
        double bestEnergy = std::numeric_limits<double>::infinity();
        for (std::int64_t f = from / kFrame; f < limit / kFrame && f < frames; ++f) {
            // The strict comparison keeps the earliest of equally quiet frames.
            if (energies[std::size_t(f)] < bestEnergy) {
                bestEnergy = energies[std::size_t(f)];
                bestFrame = f;
            }
        }
        // Each cut moves at least 2 s forward, so the loop ends.
        const std::int64_t cut = std::clamp(bestFrame * kFrame, start + kMinimum, limit);
        plan.push_back({start, cut});
        start = cut;
    }
    if (start < n) plan.push_back({start, n});
    return plan;
}

} // namespace parlavox::speech
