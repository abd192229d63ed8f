/*
 * Picks the engine for a model and frees both engines at shutdown; an enum value without a case of
 * its own also ends at whisper.
 */
#include "app/speech/transcription_engines.h"

namespace parlavox::speech {

TranscriptionEngine& TranscriptionEngines::engineFor(models::ModelEngine engine)
{
    switch (engine) {
    case models::ModelEngine::sherpaOnnx: return sherpaOnnx;
    case models::ModelEngine::whisperCpp:
    case models::ModelEngine::llamaCpp: break;
    }
    return whisper;
}

QCoro::Task<> TranscriptionEngines::release(std::chrono::milliseconds limit)
{
    // Both drop their model first, so the waits overlap.
    whisper.unload();
    sherpaOnnx.unload();
    auto whisperReleased = whisper.release(limit);
    co_await whisperReleased;
    // Starts only after the first wait has ended, and is passed the full limit again.
    auto sherpaReleased = sherpaOnnx.release(limit);
    co_await sherpaReleased;
}

} // namespace parlavox::speech
