#pragma once

#include <QByteArrayView>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace parlavox::speech {

// The live preview's audio not yet transcribed: 16 kHz mono floats in -1..1, filled from
// 16-bit little-endian PCM chunks whose samples may be split across two chunks. The array
// doubles when full (from 10 s) and never shrinks.
class PcmSampleBuffer {
public:
    static constexpr std::size_t kInitialCapacity = 160000;
    static constexpr int kSampleRate = 16000;

    void appendPcm16(QByteArrayView bytes);
    // Drops the first `count` samples (clamped to 0..length); the rest moves to the front.
    void removeFirst(std::ptrdiff_t count);
    void reset();

    std::span<const float> samples() const { return {array_.data(), length_}; }
    std::size_t length() const { return length_; }
    std::size_t capacity() const { return array_.size(); }
    std::chrono::microseconds duration() const;

private:
    void ensureCapacity(std::size_t needed);

    std::vector<float> array_;
    std::size_t length_ = 0;
    std::optional<std::uint8_t> carried_;
};

// Whole microseconds (nearest) of a 16 kHz sample count.
std::chrono::microseconds samplesDuration(std::size_t samples);

} // namespace parlavox::speech
