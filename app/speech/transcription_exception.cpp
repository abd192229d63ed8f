/*
 * Composes the two ABI mismatch texts for classes that derive from plain std::exception. The text
 * is built once, in the constructor, from the stored detail.
 */
#include "app/speech/transcription_exception.h"

namespace parlavox::speech {

WhisperAbiMismatch::WhisperAbiMismatch(QString detail) : detail_(std::move(detail))
{
    // what() returns a pointer into this member, so the UTF-8 bytes must live as long as the
    // exception; a pointer into a temporary would dangle at once.
    text_ = toString().toUtf8();
}

QString WhisperAbiMismatch::toString() const
{
    return QStringLiteral("whisper.cpp ABI mismatch: ") + detail_
        + QStringLiteral("\nThe bindings were written for the pinned whisper.cpp version; read the "
                         "library's header (whisper.h) again after changing the pin.");
}

SherpaOnnxAbiMismatch::SherpaOnnxAbiMismatch(QString detail) : detail_(std::move(detail))
{
    text_ = toString().toUtf8();
}

QString SherpaOnnxAbiMismatch::toString() const
{
    return QStringLiteral("sherpa-onnx ABI mismatch: ") + detail_
        + QStringLiteral("\nThe bindings were written for the pinned sherpa-onnx version (1.13.4). "
                         "sherpa-onnx appends a new sub-config to SherpaOnnxOfflineModelConfig on most "
                         "releases; re-check the upstream header after bumping the pin.");
}

} // namespace parlavox::speech
