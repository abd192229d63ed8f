/*
 * Runs WhisperEngine against the real whisper library with small generated models and synthetic
 * speech. The tests follow a model through file checks, choice of back-end, loading, decoding and
 * release, and count live models to show when memory is given back. Others check the parameter
 * structure shared with the library and the device probe. Loads and decodes are tasks: several
 * tests start them, act on the engine while they are pending, and only then await them, so the
 * order of those lines is the thing under test.
 */
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/transcription_error.h"
#include "app/speech/whisper_bindings.h"
#include "app/speech/whisper_engine.h"

#include "speech_fixtures.h"
#include "support/async.h"
#include "support/cpu_backend_features.h"
#include "support/error_text.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using namespace parlavox::speech;
using parlavox::testing::await;
using parlavox::testing::messageOf;

namespace {

// A folder holding links to the shipped whisper libraries, which a test may change.
std::unique_ptr<QTemporaryDir> runtimeFolder(bool withCudaBackend, bool withCpuBackends = true)
{
    // The folder is deleted along with this object, so the caller must keep the pointer for as
    // long as an engine uses the path. Links are enough, and removing one leaves the library it
    // points to in place.
    auto dir = std::make_unique<QTemporaryDir>();
    const QDir bin(parlavox::testing::binaryFolder());
    for (const QString& name : bin.entryList({QStringLiteral("libwhisper.so*"), QStringLiteral("libggml*.so*")})) {
        if (!withCpuBackends && name.startsWith(QStringLiteral("libggml-cpu"))) continue;
        QFile::link(bin.filePath(name), dir->filePath(name));
    }
    // An empty file is enough here: its presence alone adds a CUDA entry to the engine's
    // candidates.
    if (withCudaBackend) {
        QFile marker(dir->filePath(QStringLiteral("libggml-cuda.so")));
        marker.open(QIODevice::WriteOnly);
    }
    return dir;
}

// Shares two models and one speech file between the tests, since making them means running outside
// programs. Tests that need a damaged model write altered bytes under another name, so the shared
// files stay as they were made.
class WhisperEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        model_ = parlavox::testing::makeWhisperModel(*dir_, QStringLiteral("tiny.bin"));
        // Another seed gives other random weights: a second valid model with a path of its own.
        otherModel_ = parlavox::testing::makeWhisperModel(*dir_, QStringLiteral("other.bin"),
                                                          {QStringLiteral("--seed"), QStringLiteral("2")});
        speech_ = parlavox::testing::makeSpeechWav(*dir_, QStringLiteral("speech.wav"));
    }
    static void TearDownTestSuite()
    {
        // Deleting the object here removes the folder and the files in it before the program's
        // static objects go.
        delete dir_;
        dir_ = nullptr;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    static QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_->filePath(name);
        QFile file(path);
        // Truncate lets a test write over a file of the same name without keeping the tail of a
        // longer one.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString model_;
    static inline QString otherModel_;
    static inline QString speech_;
};

} // namespace

TEST_F(WhisperEngineTest, LoadsAndDecodesSpeechForReal)
{
    WhisperEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(model_));
    ASSERT_TRUE(engine.isLoaded());
    EXPECT_EQ(engine.loadedPath(), model_);
    EXPECT_EQ(engine.library()->backend, NativeBackend::cpu);
    EXPECT_NE(engine.handle(), 0u);

    // A job's request: the 22,050 Hz file, beam search.
    const TranscriptionResult job = await(engine.transcribe(buildTranscriptionRequest(speech_, QStringLiteral("fr"))));
    // The segments are joined with nothing between them, so any spacing in the full text has to
    // come from the segments themselves.
    QString joined;
    for (const auto& segment : job.segments) joined += segment.text;
    EXPECT_EQ(job.text, joined);

    // A live window: samples in memory, greedy; the same audio gives the same text.
    const PcmAudio window = loadPcmAudio(WavFileAudioSource{speech_});
    const auto first = await(engine.transcribe(buildLiveTranscriptionRequest(window, QString())));
    const auto second = await(engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("auto"))));
    EXPECT_EQ(first, second); // an empty language detects, like "auto"
    const auto french = await(engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("fr"))));
    EXPECT_EQ(french, await(engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("fr")))));
    // The generated model decodes one scripted segment of five words from 0 to 2 s.
    ASSERT_FALSE(job.segments.isEmpty());
    ASSERT_FALSE(french.segments.isEmpty());
    EXPECT_EQ(french.segments[0].start, std::chrono::milliseconds(0));
    EXPECT_EQ(french.segments[0].end, std::chrono::milliseconds(2000));
    int tokens = 0;
    for (const auto& segment : french.segments) {
        EXPECT_LE(segment.start, segment.end);
        // Tokens are counted over all segments. The total of five below holds only if special
        // tokens are dropped, as they would be counted too.
        for (const auto& token : segment.tokens) {
            EXPECT_GE(token.probability, 0.0);
            EXPECT_LE(token.probability, 1.0);
            EXPECT_FALSE(token.text.startsWith(QStringLiteral("[_"))); // special tokens are left out
            ++tokens;
        }
    }
    EXPECT_EQ(tokens, 5);
}

// The close stops a long transcription rather than wait for it: the decode fails at its next
// check, and the engine's next decode runs as usual.
TEST_F(WhisperEngineTest, AStoppedDecodeFailsAtItsNextCheckAndTheNextDecodeRuns)
{
    WhisperEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(model_));
    const PcmAudio speech = loadPcmAudio(WavFileAudioSource{speech_});
    PcmAudio longer{{}, speech.sampleRate};
    // Whole copies of the clip are added until there are at least 150 s of samples, far more than
    // whisper's 30 s window, so much work remains after the first progress report. The clip must
    // not be empty, or the loop would not end.
    while (longer.samples.size() < std::size_t(speech.sampleRate) * 150) {
        longer.samples.insert(longer.samples.end(), speech.samples.begin(), speech.samples.end());
    }
    // The decoding thread waits in its first progress report until the stop is given.
    auto told = std::make_shared<std::atomic<bool>>(false);
    // The callback holds its own share of both flags, so they live as long as it does, even if the
    // test returns first.
    auto go = std::make_shared<std::atomic<bool>>(false);
    TranscriptionRequest request = buildLiveTranscriptionRequest(longer, QStringLiteral("fr"));
    request.progress = [told, go](double) {
        *told = true;
        while (!*go) std::this_thread::yield();
    };
    QCoro::Task<TranscriptionResult> decoding = engine.transcribe(request);
    // The task is already running without being awaited. Seeing the flag proves that the decoding
    // thread is inside the callback, and so in the middle of a decode, when the stop is given.
    EXPECT_TRUE(parlavox::testing::waitUntil([&] { return told->load(); }, 60000));
    // The stop has to come before the callback is let go. The other way round, the decode could
    // move on, or even finish, before it was told to stop.
    engine.stopRunningDecodes();
    *go = true;
    EXPECT_EQ(messageOf([&] { await(std::move(decoding)); }), QStringLiteral("The transcription was stopped."))
        << "the stopped decode ran to its end";
    // A stop applies to the decodes running when it is given. If it stayed set, this later decode
    // would fail too.
    EXPECT_NO_THROW(await(engine.transcribe(buildLiveTranscriptionRequest(speech, QStringLiteral("fr")))));
}

TEST_F(WhisperEngineTest, TheIdleStateOfALargeModelIsFreedAfterTheIdlePeriod)
{
    const PcmAudio window = loadPcmAudio(WavFileAudioSource{speech_});
    // The threshold, not the model, changes between the cases: any state is larger than 1 byte,
    // and this small model's state is far below 2^40 bytes.
    const struct {
        const char* why;
        qint64 largeStateBytes;
        bool freed;
    } cases[] = {{"a state above the threshold", 1, true}, {"a state below it", qint64(1) << 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WhisperEngine engine(parlavox::testing::binaryFolder());
        // A period of 20 ms keeps the wait for the release short.
        engine.setIdleStatePolicy({.idlePeriod = std::chrono::milliseconds(20), .largeStateBytes = c.largeStateBytes});
        await(engine.load(model_));
        const auto first = await(engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("fr"))));
        // For the state below the threshold no release may even be scheduled. That is why the
        // check that it is still held needs no waiting period.
        EXPECT_EQ(engine.isIdleStateReleaseScheduled(), c.freed);
        if (c.freed) {
            EXPECT_TRUE(parlavox::testing::waitUntil([&] { return !engine.holdsIdleState(); }));
        } else {
            EXPECT_TRUE(engine.holdsIdleState());
        }
        // Decoding after the release makes a fresh state and gives the same text.
        EXPECT_EQ(await(engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("fr")))), first);
        await(engine.release());
    }
}

// Counts whisper.cpp's log lines about making a decoding state (its attention caches).
static std::atomic<int> gStatesMade{0};
// Whisper can call this from a decoding thread, hence the atomic counter. It counts log lines, not
// states, so the test only asks whether the count is zero.
static void countStates(ggml_log_level, const char* text, void*)
{
    if (text && std::strstr(text, "whisper_init_state:")) ++gStatesMade;
}

TEST_F(WhisperEngineTest, ALoadedModelHoldsNoDecodingStateBeforeItsFirstDecode)
{
    void* library = openSharedLibrary(
        QDir::cleanPath(parlavox::testing::binaryFolder() + QStringLiteral("/libwhisper.so")));
    // The log callback belongs to the loaded library, so it is set through the same libwhisper.so
    // that the engine opens from this folder.
    const auto setLog = resolveFunction<decltype(&whisper_log_set)>(library, "whisper_log_set");
    setLog(&countStates, nullptr);
    // Puts the library's own logging back even when an ASSERT leaves the test early. It is
    // declared before the engine and so destroyed after it: lines logged while the engine goes
    // away still reach the counter.
    struct Restore {
        decltype(&whisper_log_set) setLog;
        ~Restore() { setLog(nullptr, nullptr); }
    } restore{setLog};

    gStatesMade = 0;
    WhisperEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(model_));
    ASSERT_TRUE(engine.isLoaded());
    EXPECT_EQ(gStatesMade.load(), 0); // the weights only

    const PcmAudio window = loadPcmAudio(WavFileAudioSource{speech_});
    const auto first = await(engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("fr"))));
    // The first decode has to make the state that loading left out, which shows that the zero
    // above was not just a callback that never ran.
    EXPECT_GT(gStatesMade.load(), 0);
    EXPECT_FALSE(first.segments.isEmpty());
    await(engine.release());
}

TEST_F(WhisperEngineTest, EmptyAudioMissingFilesAndNoModel)
{
    // Takes one engine through three stages: no model yet, a model loaded, and unloaded again. The
    // first and last must give the same message.
    WhisperEngine engine(parlavox::testing::binaryFolder());
    EXPECT_EQ(messageOf([&] { await(engine.transcribe(buildTranscriptionRequest(speech_, {}))); }),
              QStringLiteral("No transcription model is loaded."));
    await(engine.load(model_));
    // No samples is not an error: the result is simply empty. A missing file, just below, does
    // fail, and with its path in the message.
    EXPECT_EQ(await(engine.transcribe(buildLiveTranscriptionRequest(PcmAudio{{}, 16000}, {}))),
              TranscriptionResult::empty());
    EXPECT_EQ(messageOf([&] { await(engine.transcribe(buildTranscriptionRequest(dir_->filePath("none.wav"), {}))); }),
              QStringLiteral("Audio file not found: ") + dir_->filePath("none.wav"));
    engine.unload();
    EXPECT_FALSE(engine.isLoaded());
    EXPECT_EQ(engine.loadedPath(), std::nullopt);
    EXPECT_EQ(messageOf([&] { await(engine.transcribe(buildTranscriptionRequest(speech_, {}))); }),
              QStringLiteral("No transcription model is loaded."));
    engine.unload(); // nothing loaded: nothing happens
}

TEST_F(WhisperEngineTest, UnverifiedFilesNeverReachTheLibraryAndTheModelStays)
{
    const QByteArray good = readAll(model_);
    const QByteArray headerOnly = readAll(parlavox::testing::makeWhisperModel(*dir_, "head.bin", {"--header-only"}));
    const QByteArray noBlank = readAll(parlavox::testing::makeWhisperModel(*dir_, "noblank.bin", {"--vocab", "100"}));
    // Every tensor the model needs (one layer each side: 50), each 2^20 x 2^20 x 2^24 elements:
    // a product that wraps to 0 in 64 bits, so a check after the product sees an empty tensor.
    QByteArray wrapping = headerOnly;
    for (int i = 0; i < 50; ++i) {
        // Each header is six 32-bit integers followed by the name: the number of extents, the
        // name's length, a type number and the three extents. The length must match the name,
        // which is 2 bytes for t0 but 3 for t10, or the next header would be read from the wrong
        // place.
        const QByteArray name = "t" + QByteArray::number(i);
        for (const qint32 value :
             {qint32(3), qint32(name.size()), qint32(0), qint32(1) << 20, qint32(1) << 20, qint32(1) << 24}) {
            wrapping.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        wrapping.append(name);
    }
    struct Case {
        const char* why;
        QString path;
        ModelFileExpectation expectation;
        const char* reason;
    };
    // The reason is a piece of text the message must contain. An empty expectation sets no size;
    // the catalogue case uses the intact model and asks for one byte more than it has.
    const Case cases[] = {
        {"missing file", dir_->filePath("missing.bin"), {}, "the file does not exist"},
        {"not a ggml file", writeFile("text.bin", QByteArray(4096, 'x')), {}, "bad magic"},
        {"right magic, cut before the first tensor", writeFile("head.bin", headerOnly), {}, "tensors the model needs"},
        {"cut inside a tensor", writeFile("cut.bin", good.left(good.size() - 1000)), {}, "truncated"},
        {"smaller than the catalogue says", model_, {good.size() + 1}, "the catalogue expects"},
        {"a vocabulary whisper.cpp would abort on", writeFile("noblank.bin", noBlank), {}, "blank token"},
        {"tensor extents whose product overflows", writeFile("wrap.bin", wrapping), {}, "a tensor header is damaged"},
    };
    WhisperEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(model_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString message = messageOf([&] { await(engine.load(c.path, c.expectation)); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("The whisper model file ") + c.path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        // A refused file must not cost the user the working model, so the file is checked before
        // the loaded one is given up.
        EXPECT_EQ(engine.loadedPath(), model_);
    }
    // The same check passes when the expected size is exact; no value means no problem was found.
    EXPECT_EQ(whisperModelFileProblem(model_, {good.size()}), std::nullopt);
}

TEST_F(WhisperEngineTest, AModelTheLibraryRefusesLeavesTheEngineEmpty)
{
    // A positional embedding of the wrong length: our checks pass, whisper.cpp says no.
    QByteArray bytes = readAll(model_);
    const qint32 audioContext = 1499;
    // In the file, the magic takes bytes 0 to 3 and the vocabulary size bytes 4 to 7, so the audio
    // context starts at offset 8. Only this number changes: the tensors and the file size stay as
    // they were, which is why the engine's own checks still pass.
    bytes.replace(8, 4, reinterpret_cast<const char*>(&audioContext), 4);
    const QString path = writeFile("shape.bin", bytes);

    WhisperEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(model_));
    // Unlike a file that fails the engine's checks, one the library refuses has already cost the
    // engine its old model. The message has a line for each back-end tried, here the processor
    // alone.
    EXPECT_EQ(messageOf([&] { await(engine.load(path)); }),
              QStringLiteral("Unable to load the whisper model on any backend.\ncpu: whisper_init returned null"));
    EXPECT_FALSE(engine.isLoaded());
    EXPECT_EQ(engine.loadedPath(), std::nullopt);
}

TEST_F(WhisperEngineTest, MissingRuntimeKeepsTheCurrentModel)
{
    auto folder = runtimeFolder(false);
    WhisperEngine engine(folder->path());
    ASSERT_EQ(engine.candidates().size(), 1u);
    await(engine.load(model_));
    // Only the link goes. The candidates are looked up afresh on each call, so the list is empty
    // at once, while the library already loaded goes on serving the current model.
    QFile::remove(folder->filePath(QStringLiteral("libwhisper.so")));
    EXPECT_TRUE(engine.candidates().empty());
    const QString message = messageOf([&] { await(engine.load(otherModel_)); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("No whisper runtime found next to the application.")))
        << message.toStdString();
    // The search for a runtime comes before the old model is let go, so a load that finds none
    // changes nothing.
    EXPECT_EQ(engine.loadedPath(), model_);
}

TEST_F(WhisperEngineTest, AGpuBuildWithoutAGpuFallsBackToTheProcessor)
{
    auto folder = runtimeFolder(true);
    WhisperEngine engine(folder->path());
    const auto candidates = engine.candidates();
    // Both candidates name the same libwhisper.so, as the back-ends are separate files beside it.
    // The GPU is listed first so that it is preferred where one exists.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].backend, NativeBackend::cuda);
    EXPECT_EQ(candidates[1].backend, NativeBackend::cpu);
    EXPECT_EQ(candidates[0].path, candidates[1].path);
    // The probe finds only the processor here, so the GPU candidate is skipped.
    await(engine.load(model_));
    EXPECT_EQ(engine.library()->backend, NativeBackend::cpu);
}

// Models of earlier tests may still be on their way out through the event loop.
int settledLiveCount()
{
    // The outcome of the wait is ignored on purpose: if models remain after the time limit, their
    // number becomes the baseline, and the tests compare against that instead of zero.
    parlavox::testing::waitUntil([] { return LoadedModel::liveCount() == 0; });
    return LoadedModel::liveCount();
}

TEST_F(WhisperEngineTest, UnloadDuringADecodeFreesTheModelWhenTheDecodeReturns)
{
    const int before = settledLiveCount();
    WhisperEngine engine(parlavox::testing::binaryFolder());
    await(engine.load(model_));
    const PcmAudio window = loadPcmAudio(WavFileAudioSource{speech_});
    // Both decodes are started but not awaited, so they are still pending when the model is
    // unloaded. Each must take hold of the model when it is called; taking hold only on await
    // would come too late.
    auto running = engine.transcribe(buildTranscriptionRequest(speech_, QStringLiteral("fr")));
    auto live = engine.transcribe(buildLiveTranscriptionRequest(window, QStringLiteral("fr")));
    engine.unload();
    EXPECT_FALSE(engine.isLoaded());
    // Two decodes share one model, hence one more than before and not two. The engine itself
    // already reports that nothing is loaded.
    EXPECT_EQ(LoadedModel::liveCount(), before + 1); // the decodes still hold it
    await(std::move(running));
    await(std::move(live));
    // Release waits up to 10 s and returns true once the model is gone, so the count can be
    // compared straight afterwards.
    EXPECT_TRUE(await(engine.release(std::chrono::seconds(10))));
    EXPECT_EQ(LoadedModel::liveCount(), before);
    EXPECT_EQ(engine.runningDecodes(), 0);
}

TEST_F(WhisperEngineTest, OverlappingLoadsKeepOnlyTheLastModel)
{
    const int before = settledLiveCount();
    WhisperEngine engine(parlavox::testing::binaryFolder());
    // All three loads are requested before any is awaited. The first and third name the same file,
    // yet the first still fails: a load is replaced according to the order of requests, not its
    // path.
    auto first = engine.load(model_);
    auto second = engine.load(otherModel_);
    auto third = engine.load(model_);
    const QString superseded = QStringLiteral("The model load was replaced by a newer load request.");
    EXPECT_EQ(messageOf([&] { await(std::move(first)); }), superseded);
    EXPECT_EQ(messageOf([&] { await(std::move(second)); }), superseded);
    await(std::move(third));
    EXPECT_EQ(engine.loadedPath(), model_);
    // One model more than before shows that the replaced loads left nothing behind in memory.
    EXPECT_EQ(LoadedModel::liveCount(), before + 1);
    engine.unload();
    // The loading worker's finished task may still hold its copy of the result for a moment.
    EXPECT_TRUE(parlavox::testing::waitUntil([&] { return LoadedModel::liveCount() == before; }));
}

TEST_F(WhisperEngineTest, LayoutCheckOnTheDefaultParameters)
{
    // The defaults are asked for with beam search because the check expects strategy 1. The
    // library allocates the structure, so it is given back through whisper_free_params at the end.
    const WhisperBindings bindings = WhisperBindings::open(parlavox::testing::binaryFolder() + "/libwhisper.so");
    whisper_full_params* defaults = bindings.whisper_full_default_params_by_ref(WHISPER_SAMPLING_BEAM_SEARCH);
    // The check reads known defaults through the structure as this program was compiled to see it.
    // If the library's layout differed, fields would be read at the wrong offsets and show other
    // values.
    EXPECT_NO_THROW(checkWhisperDefaults(*defaults));

    struct Case {
        const char* why;
        std::function<void(whisper_full_params&)> drift;
        const char* detail;
    };
    // Floats are compared after rounding to four decimals: 2.40001 becomes 2.4 and passes, so that
    // case has no detail text. Whole floats are written with a decimal, as in 99.0.
    const Case cases[] = {
        {"strategy", [](auto& p) { p.strategy = WHISPER_SAMPLING_GREEDY; }, "default strategy is 0, expected 1"},
        {"float rounded to 4 decimals", [](auto& p) { p.entropy_thold = 2.40001f; }, nullptr},
        {"float", [](auto& p) { p.no_speech_thold = 0.5f; }, "default no_speech_thold is 0.5, expected 0.6"},
        {"whole float", [](auto& p) { p.grammar_penalty = 99.0f; }, "default grammar_penalty is 99.0, expected 100.0"},
        {"language", [](auto& p) { p.language = "fr"; }, "default language is fr, expected en"},
        {"nested", [](auto& p) { p.vad_params.speech_pad_ms = 31; },
         "default vad_params.speech_pad_ms is 31, expected 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case changes a fresh copy, so one drift does not carry over into the next.
        whisper_full_params copy = *defaults;
        c.drift(copy);
        if (!c.detail) {
            EXPECT_NO_THROW(checkWhisperDefaults(copy));
            continue;
        }
        // The exception is caught by hand because its text is examined; the failure after the call
        // covers the case where nothing is thrown.
        try {
            checkWhisperDefaults(copy);
            ADD_FAILURE() << "no mismatch";
        } catch (const WhisperAbiMismatchError& e) {
            EXPECT_EQ(e.detail(), QString::fromLatin1(c.detail) + QStringLiteral(" (struct layout drifted)"));
            EXPECT_TRUE(e.toString().startsWith(QStringLiteral("whisper.cpp ABI mismatch: ") + e.detail() + "\n"));
        }
    }
    bindings.whisper_free_params(defaults);
}

TEST_F(WhisperEngineTest, RequestParameters)
{
    const WhisperBindings bindings = WhisperBindings::open(parlavox::testing::binaryFolder() + "/libwhisper.so");
    struct Case {
        const char* why;
        QString language;
        int beam;
        const char* expectedLanguage;
        bool detect;
        int beamSize; // -1: the library's default
    };
    const Case cases[] = {
        {"job in French", "fr", 5, "fr", false, 5},
        {"empty language detects", "", 1, "auto", true, -1},
        {"auto detects", "auto", 0, "auto", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A beam above 1 selects beam search, anything else greedy decoding. So the last two
        // cases, with beams of 1 and 0, must leave the library's beam size alone.
        const auto strategy = c.beam > 1 ? WHISPER_SAMPLING_BEAM_SEARCH : WHISPER_SAMPLING_GREEDY;
        whisper_full_params* p = bindings.whisper_full_default_params_by_ref(strategy);
        // The default is read before the request is applied, since afterwards it could no longer
        // be told apart from a changed value.
        const int defaultBeam = p->beam_search.beam_size;
        TranscriptionRequest request{PcmAudioSource{}, c.language, 2.8, c.beam};
        // The parameters hold the language as a plain pointer to characters, so these bytes are
        // kept in a local that lives until the parameters are freed.
        const QByteArray language = whisperLanguage(c.language).toUtf8();
        applyWhisperRequest(*p, request, 3, language);
        EXPECT_STREQ(p->language, c.expectedLanguage);
        EXPECT_EQ(p->detect_language, c.detect);
        EXPECT_EQ(p->beam_search.beam_size, c.beamSize < 0 ? defaultBeam : c.beamSize);
        EXPECT_EQ(p->n_threads, 3);
        EXPECT_EQ(p->n_max_text_ctx, 64);
        // The request carries 2.8 as a double and the library's field is a float, so the
        // comparison allows for float rounding.
        EXPECT_FLOAT_EQ(p->entropy_thold, 2.8f);
        EXPECT_FALSE(p->translate);
        EXPECT_FALSE(p->no_timestamps);
        EXPECT_FALSE(p->vad);
        EXPECT_FALSE(p->print_progress || p->print_realtime || p->print_timestamps || p->print_special);
        bindings.whisper_free_params(p);
    }
}

TEST_F(WhisperEngineTest, TheCpuBackEndBuiltForThisProcessorIsLoadedFromTheLibraryFolder)
{
    const NativeLibrary library{NativeBackend::cpu, parlavox::testing::binaryFolder() + "/libwhisper.so"};
    // The probe goes first because the lookups below read ggml's registry of back-ends, which is
    // shared by the whole process and has a CPU device only once that back-end is loaded.
    ASSERT_FALSE(probeGgmlDevices(library).empty());
    const WhisperBindings b(openSharedLibrary(library.path));
    ggml_backend_dev_t cpu = b.ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    ASSERT_NE(cpu, nullptr);
    // The CPU back-end is a library of its own, so its feature function is reached by name through
    // the registry. It comes back as an untyped address, hence the cast and the null check.
    const auto features = reinterpret_cast<ggml_backend_get_features_t>(
        b.ggml_backend_reg_get_proc_address(b.ggml_backend_dev_backend_reg(cpu), "ggml_backend_get_features"));
    ASSERT_NE(features, nullptr);
    QSet<QString> built;
    // The list has no length; it ends at an entry whose name is null.
    for (const ggml_backend_feature* f = features(b.ggml_backend_dev_backend_reg(cpu)); f && f->name; ++f) {
        built.insert(QString::fromLatin1(f->name));
    }

    SCOPED_TRACE(QStringList(built.begin(), built.end()).join(u' ').toStdString());
    // Both directions count. A missing feature means the build chosen is too plain for this
    // processor, and an unexpected one means it was built for a different processor.
    for (const auto& [feature, expected] : parlavox::testing::expectedCpuBackendFeatures()) {
        EXPECT_EQ(built.contains(feature), expected) << feature.toStdString();
    }
}

TEST_F(WhisperEngineTest, WithoutACpuBackEndBesideTheLibraryTheLoadFailsCleanly)
{
    // A process of its own: ggml's back-end registry lives as long as the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program again for this block, so the child has an empty
    // registry even if earlier tests loaded a back-end here. The message is printed to stderr
    // because that is what the pattern is matched against, and the exit code is 0 only if no model
    // is loaded.
    EXPECT_EXIT(
        {
            auto folder = runtimeFolder(false, false);
            // The working directory holds every build: it is not where they are looked for.
            QDir::setCurrent(parlavox::testing::binaryFolder());
            WhisperEngine engine(folder->path());
            const QString message = messageOf([&] { await(engine.load(model_)); });
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::exit(engine.isLoaded() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "Unable to load the whisper model on any backend.\ncpu: no build of ggml's CPU back-end for this processor "
        "next to .*/libwhisper.so");
}

TEST_F(WhisperEngineTest, DeviceProbeAndTextForms)
{
    const auto devices = probeGgmlDevices({NativeBackend::cpu, parlavox::testing::binaryFolder() + "/libwhisper.so"});
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.front().type, GgmlDeviceType::cpu);
    // A library that cannot be opened gives an empty list rather than an exception, which lets a
    // caller pass over that candidate.
    EXPECT_TRUE(probeGgmlDevices({NativeBackend::cpu, dir_->filePath("nothing.so")}).empty());

    EXPECT_EQ((GgmlDevice{"Metal", "Apple M2", GgmlDeviceType::gpu}).toString(),
              QStringLiteral("Metal (gpu) \u2014 Apple M2"));
    EXPECT_EQ((NativeLibrary{NativeBackend::cpu, "/x/libwhisper.so"}).toString(),
              QStringLiteral("NativeLibrary(cpu, /x/libwhisper.so)"));
    // The numbers are those of ggml's own device types. The value 9 stands outside the known range
    // and must become unknown instead of failing.
    const std::pair<int, GgmlDeviceType> types[] = {{0, GgmlDeviceType::cpu},  {1, GgmlDeviceType::gpu},
                                                    {2, GgmlDeviceType::igpu}, {3, GgmlDeviceType::accel},
                                                    {4, GgmlDeviceType::meta}, {9, GgmlDeviceType::unknown}};
    for (const auto& [value, type] : types) EXPECT_EQ(ggmlDeviceTypeFromInt(value), type);
}
