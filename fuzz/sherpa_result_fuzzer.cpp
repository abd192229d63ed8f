// The JSON result the sherpa-onnx library gives for one decoded stream.
#include "app/speech/sherpa_result_json.h"
#include "app/speech/transcription_error.h"
#include "fuzz_input.h"

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        (void)speech::parseSherpaResultJson(fuzz::FuzzInput(data, size).rest());
    } catch (const speech::TranscriptionError&) {
        // Not JSON at all: refused, as the parser says.
    }
    return 0;
}
