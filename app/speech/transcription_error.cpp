/*
 * Composes the messages of the two ABI mismatch errors and decides which failures stop a search
 * over backends. The constructors store the detail before they set the message, because toString()
 * reads detail_.
 */
#include "app/speech/transcription_error.h"

namespace parlavox::speech {

WhisperAbiMismatchError::WhisperAbiMismatchError(QString detail) : detail_(std::move(detail))
{
    setMessage(toString());
}

QString WhisperAbiMismatchError::toString() const
{
    return QStringLiteral("whisper.cpp ABI mismatch: ") + detail_
        + QStringLiteral("\nThe bindings were written for the pinned whisper.cpp version; read the "
                         "library's header (whisper.h) again after changing the pin.");
}

SherpaOnnxAbiMismatchError::SherpaOnnxAbiMismatchError(QString detail) : detail_(std::move(detail))
{
    setMessage(toString());
}

QString SherpaOnnxAbiMismatchError::toString() const
{
    return QStringLiteral("sherpa-onnx ABI mismatch: ") + detail_
        + QStringLiteral("\nThe bindings were written for the pinned sherpa-onnx version (1.13.4). "
                         "sherpa-onnx appends a new sub-config to SherpaOnnxOfflineModelConfig on most "
                         "releases; re-check the upstream header after bumping the pin.");
}

bool endsBackendSearch(const std::exception& error)
{
    // The mismatch errors derive from core::Error directly, so the cast gives null for them and
    // they do not end the search; classes derived from TranscriptionError do match.
    return dynamic_cast<const TranscriptionError*>(&error) != nullptr;
}

} // namespace parlavox::speech
