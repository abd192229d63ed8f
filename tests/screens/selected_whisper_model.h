/*
 * Loads a generated model file straight into the whisper engine, then writes the selection and
 * ready status into the state by hand, since this load bypasses the controller.
 */
#pragma once

#include "app/application/app_state.h"
#include "app/models/model_catalogue.h"
#include "app/speech/transcription_engines.h"

#include "speech/speech_fixtures.h"
#include "support/async.h"

#include <QTemporaryDir>

namespace parlavox::testing {

// Loads the generated whisper.cpp model and selects it: takes are transcribed.
inline void loadWhisperModel(speech::TranscriptionEngines& engines, application::AppState& state,
                             const QTemporaryDir& scratch)
{
    await(engines.whisper.load(makeWhisperModel(scratch, QStringLiteral("whisper.bin"))), 240000);
    application::StateAction action;
    for (const auto& model : models::ModelCatalogue::transcriptionModels()) {
        // No break here: if several catalogue entries use whisperCpp, the last one stays selected.
        if (model.engine == models::ModelEngine::whisperCpp) state.setSelectedModel(model);
    }
    state.setLoadModelStatus(models::LoadModelStatus::ready);
}

} // namespace parlavox::testing
