#pragma once

#include "app/speech/transcription_types.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace parlavox::speech {

// One chunk of 16 kHz samples: [start, end).
struct SpeechSegment {
    std::int64_t start = 0;
    std::int64_t end = 0;

    QString toString() const;
    bool operator==(const SpeechSegment&) const = default;
};

// Chunks of at most 8 s, each cut at the quietest 20 ms frame of the last 4 s of its window.
std::vector<SpeechSegment> planSpeechChunks(std::span<const float> samples);

} // namespace parlavox::speech
