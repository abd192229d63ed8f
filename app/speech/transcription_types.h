#pragma once

#include "app/audio/pcm_audio.h"
#include "app/core/native_backend.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include <chrono>
#include <variant>

namespace parlavox::speech {

using audio::PcmAudio;
using Microseconds = std::chrono::microseconds;

struct WavFileAudioSource {
    QString path;
};

struct PcmAudioSource {
    PcmAudio audio;
};

using AudioSource = std::variant<WavFileAudioSource, PcmAudioSource>;

struct TranscriptionRequest {
    AudioSource audio;
    QString language; // empty or "auto": detect
    double entropyThreshold = 2.6;
    int beamSize = 5; // below 2: greedy
    // Told now and then, from the decoding thread, the share of the audio decoded (0 to 1).
    std::function<void(double fraction)> progress;
    // Set by the engine: once true, the decode stops at its next check and fails.
    std::shared_ptr<const std::atomic<bool>> stop;
};

// Request of a transcription job for a take's file.
TranscriptionRequest buildTranscriptionRequest(const QString& wavPath, const QString& language);
// Request of one live window (16 kHz samples).
TranscriptionRequest buildLiveTranscriptionRequest(PcmAudio window, const QString& language);

struct TranscriptToken {
    QString text;
    double probability = 0.0;

    bool operator==(const TranscriptToken&) const = default;
};

struct TranscriptSegment {
    Microseconds start{0};
    Microseconds end{0};
    QString text;                  // untrimmed, as the engine gave it
    QList<TranscriptToken> tokens; // empty from sherpa-onnx

    bool operator==(const TranscriptSegment&) const = default;
};

struct TranscriptionResult {
    QString text;
    QList<TranscriptSegment> segments;

    static TranscriptionResult empty() { return {}; }
    bool operator==(const TranscriptionResult&) const = default;
};

// Each text trimmed, empty ones skipped, joined with one space.
QString joinSegmentTexts(const QList<TranscriptSegment>& segments);

using core::NativeBackend;
using core::nativeBackendName;

struct NativeLibrary {
    NativeBackend backend = NativeBackend::cpu;
    QString path;

    QString toString() const;
    bool operator==(const NativeLibrary&) const = default;
};

enum class GgmlDeviceType { cpu, gpu, igpu, accel, meta, unknown };
GgmlDeviceType ggmlDeviceTypeFromInt(int value);
QString ggmlDeviceTypeName(GgmlDeviceType type);

struct GgmlDevice {
    QString name;
    QString description;
    GgmlDeviceType type = GgmlDeviceType::unknown;

    QString toString() const;
};

} // namespace parlavox::speech
