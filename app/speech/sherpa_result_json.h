#pragma once

#include "app/speech/transcription_types.h"

namespace parlavox::speech {

// The text and sentence segments of one sherpa-onnx result. Throws TranscriptionError
// when the text is not valid JSON; anything else that is unusable gives the empty result.
TranscriptionResult parseSherpaResultJson(const QByteArray& json);

} // namespace parlavox::speech
