#pragma once

#include <vector>

namespace parlavox::audio {

// Mono audio in memory: one 32-bit float per frame, nominally -1..1, at its own rate.
struct PcmAudio {
    std::vector<float> samples;
    int sampleRate = 0;

    bool isEmpty() const { return samples.empty(); }
};

} // namespace parlavox::audio
