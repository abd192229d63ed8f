#pragma once

// The parts of a transcription result that the vocabulary correction reads and rebuilds.

#include "app/speech/transcription_types.h"

namespace parlavox::text {

using speech::joinSegmentTexts;
using speech::TranscriptionResult;
using speech::TranscriptSegment;
using speech::TranscriptToken;

} // namespace parlavox::text
