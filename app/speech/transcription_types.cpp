/*
 * Fills in decode requests with fixed settings and turns segments, libraries and ggml devices into
 * text. A device type passes from ggml's number to the enum and from there to its name, which
 * GgmlDevice::toString() puts into the device line.
 */
#include "app/speech/transcription_types.h"

#include <QStringList>

namespace parlavox::speech {

TranscriptionRequest buildTranscriptionRequest(const QString& wavPath, const QString& language)
{
    return TranscriptionRequest{WavFileAudioSource{wavPath}, language, 2.6, 5};
}

TranscriptionRequest buildLiveTranscriptionRequest(PcmAudio window, const QString& language)
{
    // Beam size 1 selects greedy search; progress and stop stay empty here, as in the file
    // request.
    return TranscriptionRequest{PcmAudioSource{std::move(window)}, language, 2.8, 1};
}

QString joinSegmentTexts(const QList<TranscriptSegment>& segments)
{
    QStringList parts;
    for (const auto& segment : segments) {
        // The texts " Hello", "  " and "world " give "Hello world": the blank one adds no second
        // space.
        const QString text = segment.text.trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

QString NativeLibrary::toString() const
{
    return QStringLiteral("NativeLibrary(%1, %2)").arg(nativeBackendName(backend), path);
}

GgmlDeviceType ggmlDeviceTypeFromInt(int value)
{
    // The numbers follow ggml's own enum order; a value outside 0 to 4 becomes unknown instead of
    // an invalid enum.
    switch (value) {
    case 0: return GgmlDeviceType::cpu;
    case 1: return GgmlDeviceType::gpu;
    case 2: return GgmlDeviceType::igpu;
    case 3: return GgmlDeviceType::accel;
    case 4: return GgmlDeviceType::meta;
    default: return GgmlDeviceType::unknown;
    }
}

QString ggmlDeviceTypeName(GgmlDeviceType type)
{
    switch (type) {
    case GgmlDeviceType::cpu: return QStringLiteral("cpu");
    case GgmlDeviceType::gpu: return QStringLiteral("gpu");
    case GgmlDeviceType::igpu: return QStringLiteral("igpu");
    case GgmlDeviceType::accel: return QStringLiteral("accel");
    case GgmlDeviceType::meta: return QStringLiteral("meta");
    case GgmlDeviceType::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString GgmlDevice::toString() const
{
    return QStringLiteral("%1 (%2) \u2014 %3").arg(name, ggmlDeviceTypeName(type), description);
}

} // namespace parlavox::speech
