/*
 * Checks that each model engine value leads to the right member of TranscriptionEngines, that
 * llamaCpp falls to whisper, that all() lists whisper first, and that neither engine starts with a
 * model loaded.
 */
#include "app/speech/transcription_engines.h"

#include <gtest/gtest.h>

using namespace parlavox::speech;
using parlavox::models::ModelEngine;

TEST(TranscriptionEngines, EngineForEachModelEngineAndOrder)
{
    TranscriptionEngines engines;
    EXPECT_EQ(&engines.engineFor(ModelEngine::whisperCpp), &engines.whisper);
    EXPECT_EQ(&engines.engineFor(ModelEngine::sherpaOnnx), &engines.sherpaOnnx);
    EXPECT_EQ(&engines.engineFor(ModelEngine::llamaCpp), &engines.whisper);
    const auto all = engines.all();
    EXPECT_EQ(all[0], &engines.whisper);
    EXPECT_EQ(all[1], &engines.sherpaOnnx);
    EXPECT_FALSE(engines.whisper.isLoaded());
    EXPECT_FALSE(engines.sherpaOnnx.isLoaded());
}
