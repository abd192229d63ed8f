/*
 * Collects a stream of PCM chunks as floats and lets the front be dropped. appendPcm16 joins bytes
 * into samples, keeps an odd last byte in carried_ for the next call and has ensureCapacity make
 * room before it writes. Only the first length_ floats of array_ are audio. Chunks must come in
 * stream order.
 */
#include "pcm_sample_buffer.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace parlavox::speech {

namespace {

float sampleAt(const std::uint8_t* bytes)
{
    return float(qFromLittleEndian<qint16>(bytes)) / 32768.0f;
}

// A sample whose two bytes came in different chunks.
float sampleOf(std::uint8_t low, std::uint8_t high)
{
    const std::uint8_t bytes[2] = {low, high};
    return sampleAt(bytes);
}

} // namespace

std::chrono::microseconds samplesDuration(std::size_t samples)
{
    // Half the rate is added to round to nearest: one sample, 62.5 microseconds, gives 63.
    return std::chrono::microseconds((std::int64_t(samples) * 1000000 + PcmSampleBuffer::kSampleRate / 2)
                                     / PcmSampleBuffer::kSampleRate);
}

void PcmSampleBuffer::appendPcm16(QByteArrayView bytes)
{
    if (bytes.isEmpty()) return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t size = std::size_t(bytes.size());
    std::size_t offset = 0;
    std::optional<float> first;
    // A chunk of one byte completes the carried sample and leaves no pairs.
    if (carried_) {
        first = sampleOf(*carried_, data[0]);
        carried_.reset();
        offset = 1;
    }
    if ((size - offset) % 2 != 0) {
        carried_ = data[size - 1];
        --size;
    }
    const std::size_t pairs = (size - offset) / 2;
    ensureCapacity(length_ + pairs + (first ? 1 : 0));
    float* out = array_.data() + length_;
    if (first) *out++ = *first;
    for (std::size_t i = 0; i < pairs; ++i) out[i] = sampleAt(data + offset + 2 * i);
    length_ += pairs + (first ? 1 : 0);
}

void PcmSampleBuffer::ensureCapacity(std::size_t needed)
{
    if (needed <= array_.size()) return;
    std::size_t size = array_.empty() ? kInitialCapacity : array_.size();
    while (size < needed) size *= 2;
    std::vector<float> grown(size);
    std::memcpy(grown.data(), array_.data(), length_ * sizeof(float));
    array_ = std::move(grown);
}

void PcmSampleBuffer::removeFirst(std::ptrdiff_t count)
{
    const std::size_t n = std::size_t(std::clamp<std::ptrdiff_t>(count, 0, std::ptrdiff_t(length_)));
    if (n == 0) return;
    // The two ranges can overlap, which memmove allows and memcpy does not.
    std::memmove(array_.data(), array_.data() + n, (length_ - n) * sizeof(float));
    length_ -= n;
}

void PcmSampleBuffer::reset()
{
    length_ = 0;
    // A leftover byte would pair with the next stream's first byte and shift every later sample.
    carried_.reset();
}

std::chrono::microseconds PcmSampleBuffer::duration() const
{
    return samplesDuration(length_);
}

} // namespace parlavox::speech
