#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <span>

namespace parlavox::speech {

// Where the live preview cuts its buffer: the samples before `position` form the window.
struct LiveCut {
    std::size_t position = 0;
    bool hasSpeech = false;

    // "LiveCut(32000, hasSpeech: true)"
    QString toString() const;
    bool operator==(const LiveCut&) const = default;
};

inline constexpr std::size_t kLiveMinimumWindow = 32000;      // 2 s at 16 kHz
inline constexpr std::size_t kLiveMaximumWindow = 128000;     // 8 s
inline constexpr int liveFrameSamples = 320;                  // 20 ms
inline constexpr std::size_t kLiveQuietTailFrames = 20;       // 400 ms
inline constexpr std::size_t kLiveLongSearchStartFrame = 200; // 4 s

// A cut at a pause of the buffered 16 kHz samples, or none while the speaker goes on:
// silence is cut whole without speech; under 8 s a cut at the end once the last 400 ms are
// under 2 % of the peak; from 8 s a cut at the quietest frame between 4 s and 8 s.
std::optional<LiveCut> findLiveCut(std::span<const float> samples);

} // namespace parlavox::speech
