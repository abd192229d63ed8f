#pragma once

#include "app/models/model_engine.h"
#include "app/speech/sherpa_onnx_engine.h"
#include "app/speech/whisper_engine.h"

#include <array>

namespace parlavox::speech {

// The two engines, created once and shared by everything that loads or decodes.
class TranscriptionEngines {
public:
    explicit TranscriptionEngines(const QString& libraryFolder = nativeLibraryFolder())
        : whisper(libraryFolder), sherpaOnnx(libraryFolder)
    {}

    WhisperEngine whisper;
    SherpaOnnxEngine sherpaOnnx;

    // whisper.cpp, then sherpa-onnx.
    std::array<TranscriptionEngine*, 2> all() { return {&whisper, &sherpaOnnx}; }

    // The engine that runs a model (llama.cpp models never reach here; whisper.cpp answers).
    TranscriptionEngine& engineFor(models::ModelEngine engine);

    // Close sequence: frees both models, waiting (bounded) for running decodes.
    QCoro::Task<> release(std::chrono::milliseconds limit = std::chrono::seconds(10));
};

} // namespace parlavox::speech
