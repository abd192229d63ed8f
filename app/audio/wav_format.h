#pragma once

#include "app/core/error.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace parlavox::audio {

using Microseconds = std::chrono::microseconds;

inline constexpr int kWavFormatPcm = 1;
inline constexpr int kWavFormatFloat = 3;
inline constexpr int kWavFormatExtensible = 0xFFFE;
inline constexpr int kCanonicalWavHeaderSize = 44;

// The parsed header of a WAV file. Offsets and lengths are 64-bit so that a header announcing a
// huge chunk, or a long take, never wraps.
struct WavInfo {
    int formatTag = 0; // 1 PCM, 3 float; an extensible header reports its sub-format
    int channels = 0;
    qint64 sampleRate = 0; // frames per second
    int bitsPerSample = 0;
    qint64 dataOffset = 0; // first byte of the samples
    qint64 dataLength = 0; // usable bytes of samples
    // The data chunk's own size field; 0 or all bits set when its writer never finished it.
    qint64 declaredDataLength = 0;

    qint64 bytesPerFrame() const { return qint64(bitsPerSample / 8) * channels; }
    qint64 frameCount() const
    {
        const qint64 frameBytes = bytesPerFrame();
        return frameBytes > 0 ? dataLength / frameBytes : 0;
    }
    // The data chunk announces more bytes than the file holds: the file was cut short.
    bool isCutShort() const { return declaredDataLength > dataLength && declaredDataLength < 0xFFFFFFFF; }
};

// The sample rates a file may have to be transcribed, played or imported: outside them the
// audio is refused before any work (resampling 1 Hz to 16 kHz multiplies the data 16,000 times).
inline constexpr qint64 kMinUsableSampleRate = 4000;
inline constexpr qint64 kMaxUsableSampleRate = 384000;
inline bool isUsableSampleRate(qint64 rate)
{
    return rate >= kMinUsableSampleRate && rate <= kMaxUsableSampleRate;
}

// A WAV file that cannot be read, with a message for people.
class WavFormatError : public core::Error {
public:
    using core::Error::Error;
};

// Parses the head of a WAV file. `declaredLength`, the length of the whole file when `bytes`
// holds only its head, bounds the data chunk instead of the length of `bytes`.
WavInfo parseWavHeader(const QByteArray& bytes, std::optional<qint64> declaredLength = std::nullopt);

// Frames over rate in whole microseconds (halves away from zero); zero when there is nothing.
Microseconds wavDuration(const WavInfo& info);

// The one header this application writes: 44 bytes, 16-bit PCM.
QByteArray buildWavHeader(int channels, qint64 dataLength, qint64 sampleRate);

// The header of a WAV file read from its first 64 KiB; nothing when the file cannot be read or
// is not a WAV. Blocks on the reads.
std::optional<WavInfo> readWavInfo(const QString& path);

// Duration from the first 64 KiB of a file; nothing on any failure. Blocks on the reads.
std::optional<Microseconds> readWavDuration(const QString& path);
std::optional<Microseconds> wavDurationOfHead(const QByteArray& head, qint64 fileLength);
// Whether the WAV file at `path` holds at least one sample. Blocks on the reads.
bool holdsAudio(const QString& path);

// The first standard rate within 15 % of a measured rate, in ascending order.
std::optional<int> nearestStandardRate(double measuredRate);

// Whether a header's duration is within max(15 %, 250 ms) of the measured one.
bool isHeaderDurationPlausible(Microseconds declared, Microseconds measured);

} // namespace parlavox::audio
