// Real decodes through sherpa-onnx with a tiny generated transducer model. Kept in a test
// program of its own: the library ends the process on a model it cannot use, and that must
// fail only this program.

#include "app/speech/pcm_audio_loader.h"
#include "app/speech/sherpa_onnx_engine.h"
#include "app/speech/transcription_error.h"

#include "speech/speech_fixtures.h"
#include "support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox::speech;
using parlavox::testing::await;

namespace {

// A NeMo-style TDT transducer folder written by tools/make_parakeet_model.py.
QString makeParakeetModel(const QTemporaryDir& dir, const QString& name)
{
    const QString folder = dir.filePath(name);
    parlavox::testing::runTool(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral(PARLAVOX_TOOLS_DIR "/make_parakeet_model.py"), folder});
    return folder;
}

Microseconds durationOf(const QString& wav)
{
    const PcmAudio pcm = loadPcmAudio(WavFileAudioSource{wav});
    return Microseconds(qint64(pcm.samples.size()) * 1'000'000 / pcm.sampleRate);
}

// The shape every decode must have, whatever words the random model picks.
void expectWellFormed(const TranscriptionResult& result, Microseconds duration)
{
    EXPECT_FALSE(result.text.isEmpty());
    EXPECT_EQ(result.text, result.text.trimmed());
    ASSERT_FALSE(result.segments.isEmpty());
    QStringList texts;
    Microseconds previous{0};
    for (const TranscriptSegment& segment : result.segments) {
        EXPECT_GE(segment.start, previous);
        EXPECT_LE(segment.start, segment.end);
        EXPECT_LE(segment.end, duration);
        EXPECT_FALSE(segment.text.trimmed().isEmpty());
        EXPECT_TRUE(segment.tokens.isEmpty());
        previous = segment.start;
        texts << segment.text.trimmed();
    }
    // The segments cover the whole text, in order.
    EXPECT_EQ(texts.join(QLatin1Char(' ')).simplified(), result.text.simplified());
}

} // namespace

TEST(SherpaOnnxDecode, DecodesSpeechWithAGeneratedTransducer)
{
    QTemporaryDir dir;
    const QString folder = makeParakeetModel(dir, QStringLiteral("parakeet"));
    const QString shortSpeech = parlavox::testing::makeSpeechWav(dir, QStringLiteral("short.wav"));
    // Longer than one 8-second chunk, so the chunk plan and the time offsets run for real.
    const QString longSpeech = parlavox::testing::makeSpeechWav(
        dir, QStringLiteral("long.wav"),
        QStringLiteral("Le patient présente une douleur thoracique depuis hier soir, sans irradiation. "
                       "Il n'a pas de fièvre et la tension artérielle est normale. L'électrocardiogramme "
                       "ne montre pas d'anomalie. Nous proposons un dosage de la troponine et une "
                       "surveillance de quelques heures avant le retour à domicile."));
    const Microseconds longDuration = durationOf(longSpeech);
    ASSERT_GT(longDuration, std::chrono::seconds(9));

    SherpaOnnxEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(folder));
    ASSERT_TRUE(engine.isLoaded());
    EXPECT_EQ(engine.loadedPath(), folder);

    const TranscriptionResult first = await(
        engine.transcribe(buildTranscriptionRequest(shortSpeech, QStringLiteral("fr"))));
    expectWellFormed(first, durationOf(shortSpeech));
    // Same model, same samples: the same result, also from audio handed over in memory.
    EXPECT_EQ(await(engine.transcribe(buildTranscriptionRequest(shortSpeech, QString()))), first);
    const PcmAudio window = loadPcmAudio(WavFileAudioSource{shortSpeech});
    EXPECT_EQ(await(engine.transcribe(buildLiveTranscriptionRequest(window, QString()))), first);

    const TranscriptionResult chunked = await(engine.transcribe(buildTranscriptionRequest(longSpeech, QString())));
    expectWellFormed(chunked, longDuration);
    EXPECT_GT(chunked.segments.last().end, std::chrono::seconds(8)) << "the later chunks' segments are shifted";

    engine.unload();
    EXPECT_FALSE(engine.isLoaded());
    try {
        await(engine.transcribe(buildTranscriptionRequest(shortSpeech, QString())));
        ADD_FAILURE() << "decoded without a model";
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No transcription model is loaded."));
    }
}
