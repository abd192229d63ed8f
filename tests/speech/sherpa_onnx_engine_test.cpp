/*
 * Runs the sherpa-onnx engine against the shared library beside the test binary, without a usable
 * model. Some tests call the library layer directly, for its version, the layout of the declared C
 * structures and its answer to missing files. The others go through the engine, which looks for a
 * runtime before it judges the model folder. Failures arrive as exceptions, so asynchronous calls
 * are awaited inside messageOf, which yields the text to compare.
 */
#include "app/speech/sherpa_onnx_api.h"
#include "app/speech/sherpa_onnx_engine.h"
#include "app/speech/shared_library.h"
#include "app/speech/transcription_error.h"

#include "speech_fixtures.h"
#include "support/async.h"
#include "support/error_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace parlavox::speech;
using parlavox::testing::await;
using parlavox::testing::messageOf;

namespace {

QString libraryPath()
{
    return parlavox::testing::binaryFolder() + QStringLiteral("/libsherpa-onnx-c-api.so");
}

// Has to return void, because a failed ASSERT_TRUE leaves the function with a plain return. The
// file closes on leaving, so the bytes are written out before the next step reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The smallest well-formed ModelProto head: ir_version 8, then an empty graph.
QByteArray onnxLike()
{
    // The length is explicit because the last byte is zero: taken as a C string, the data would
    // lose it.
    return QByteArray("\x08\x08\x3a\x00", 4);
}

// Captures what the library prints on standard error during `action`.
QString captureStderr(const std::function<void()>& action)
{
    // Text still buffered must go out before descriptor 2 is redirected, or it would land in the
    // capture. The flush after the action likewise keeps late output from reaching the restored
    // stream.
    std::fflush(stderr);
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/parlavox-stderr-XXXXXX";
    const int file = mkstemp(name);
    // Redirecting the descriptor itself also catches native code that bypasses C++ streams. The
    // duplicate keeps the old target for the second dup2.
    const int saved = dup(2);
    dup2(file, 2);
    action();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Writing through descriptor 2 moved the offset it shares with this one, so reading has to
    // start again from 0.
    lseek(file, 0, SEEK_SET);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(file);
    unlink(name);
    return QString::fromUtf8(text);
}

} // namespace

TEST(SherpaOnnxLibrary, IsThePinnedVersion)
{
    EXPECT_EQ(checkSherpaOnnxLibrary(libraryPath()), QStringLiteral("1.13.4"));
    // A library that is not sherpa-onnx at all: the interface check fails, nothing crashes.
    try {
        checkSherpaOnnxLibrary(parlavox::testing::binaryFolder() + QStringLiteral("/libwhisper.so"));
        ADD_FAILURE() << "no mismatch";
    } catch (const SherpaOnnxAbiMismatchError& e) {
        // The comparison ends at the bracket, so the detail behind it is free to differ.
        EXPECT_TRUE(e.detail().startsWith(QStringLiteral("the library does not export SherpaOnnxGetVersionStr (")));
        EXPECT_TRUE(e.toString().contains(QStringLiteral("re-check the upstream header after bumping the pin.")));
    }
}

TEST(SherpaOnnxLibrary, OurConfigDeclarationsLandInTheLibrarysFields)
{
    // Distinct, non-default values in the fields we set and in the last members: the library
    // prints the configuration it read (debug) and refuses the missing files without crashing.
    void* library = openSharedLibrary(libraryPath());
    const auto create = resolveFunction<sherpa::CreateOfflineRecognizerFn>(library,
                                                                           "SherpaOnnxCreateOfflineRecognizer");
    // The braces zero the whole structure, so pointers not set below are null and not garbage.
    sherpa::OfflineRecognizerConfig config{};
    config.feat_config.sample_rate = 22050;
    config.feat_config.feature_dim = 128;
    config.model_config.transducer.encoder = "/nonexistent/ENC.onnx";
    config.model_config.transducer.decoder = "/nonexistent/DEC.onnx";
    config.model_config.transducer.joiner = "/nonexistent/JOIN.onnx";
    config.model_config.tokens = "/nonexistent/TOKENS.txt";
    config.model_config.num_threads = 3;
    config.model_config.debug = 1;
    config.model_config.provider = "PROVX";
    config.model_config.model_type = "nemo_transducer";
    config.model_config.cohere_transcribe.language = "col";
    config.decoding_method = "modified_beam_search";
    config.max_active_paths = 7;
    config.hotwords_score = 2.5f;
    config.blank_penalty = 0.25f;
    config.hr.lexicon = "/nonexistent/HRLEX";
    const sherpa::OfflineRecognizer* recognizer = nullptr;
    const QString printed = captureStderr([&] { recognizer = create(&config); });
    EXPECT_EQ(recognizer, nullptr);
    // If a declared member were missing or misplaced, later values would be read from the wrong
    // place and their text would not appear here. 2.5 and 0.25 are exact in binary, so they print
    // without stray digits.
    for (const char* expected : {"sampling_rate=22050", "encoder_filename=\"/nonexistent/ENC.onnx\"",
                                 "joiner_filename=\"/nonexistent/JOIN.onnx\"", "tokens=\"/nonexistent/TOKENS.txt\"",
                                 "num_threads=3", "provider=\"PROVX\"", "model_type=\"nemo_transducer\"",
                                 "language=\"col\"", "decoding_method=\"modified_beam_search\"", "max_active_paths=7",
                                 "hotwords_score=2.5", "blank_penalty=0.25", "lexicon=\"/nonexistent/HRLEX\""}) {
        EXPECT_TRUE(printed.contains(QLatin1String(expected))) << expected;
    }
}

TEST(SherpaOnnxEngine, CandidatesAndMissingRuntime)
{
    SherpaOnnxEngine shipped(parlavox::testing::binaryFolder());
    const auto candidates = shipped.candidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].backend, NativeBackend::cpu);
    EXPECT_EQ(candidates[0].path, libraryPath());

    QTemporaryDir empty;
    SherpaOnnxEngine missing(empty.path());
    EXPECT_TRUE(missing.candidates().empty());
    // One empty folder serves as both runtime and model folder, so the message also shows that the
    // runtime is looked for first; otherwise the model would be called incomplete.
    const QString message = messageOf([&] { await(missing.load(empty.path())); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("No sherpa-onnx runtime found next to the application.")))
        << message.toStdString();
}

TEST(SherpaOnnxEngine, IncompleteOrDamagedModelFoldersAreRefused)
{
    struct Case {
        const char* why;
        QStringList present;                // files written as plausible ONNX / token list
        QHash<QString, QByteArray> damaged; // files with other contents
        QString message;                    // with %1 for the folder
    };
    // Filled in twice: the two-argument arg replaces both markers in one pass, putting %1 back for
    // itself and the file name for %2. The loop then puts the folder into the remaining %1.
    const QString incomplete = QStringLiteral(
        "The Parakeet model directory is incomplete: %2 is missing from %1. Delete the model in Settings and download it again.");
    // When several files are missing, just the first is named: the encoder in an empty folder, the
    // joiner before the tokens. In the damage cases the other three files are plausible, so the
    // named one is the sole reason. The cut joiner announces 0x7f = 127 bytes but holds one.
    const Case cases[] = {
        {"empty folder", {}, {}, incomplete.arg("%1", "encoder.int8.onnx")},
        {"joiner and tokens missing: the first in check order",
         {"encoder.int8.onnx", "decoder.int8.onnx"},
         {},
         incomplete.arg("%1", "joiner.int8.onnx")},
        {"tokens missing",
         {"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx"},
         {},
         incomplete.arg("%1", "tokens.txt")},
        {"an encoder that is not ONNX",
         {"decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"},
         {{"encoder.int8.onnx", QByteArray("<html>not found</html>")}},
         "The Parakeet model directory is damaged: encoder.int8.onnx in %1 cannot be used"},
        {"a joiner cut short",
         {"encoder.int8.onnx", "decoder.int8.onnx", "tokens.txt"},
         {{"joiner.int8.onnx", QByteArray("\x08\x08\x3a\x7f\x01", 5)}},
         "The Parakeet model directory is damaged: joiner.int8.onnx in %1 cannot be used (the file is truncated)"},
        {"an empty token list",
         {"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx"},
         {{"tokens.txt", QByteArray()}},
         "The Parakeet model directory is damaged: tokens.txt in %1 cannot be used (the token list is empty)"},
    };
    // One engine serves all the cases, so each refusal must also leave it fit for the next load.
    SherpaOnnxEngine engine(parlavox::testing::binaryFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir folder;
        for (const QString& name : c.present) {
            writeFile(folder.filePath(name),
                      name == QLatin1String("tokens.txt") ? QByteArray("<blk> 0\n") : onnxLike());
        }
        for (auto it = c.damaged.begin(); it != c.damaged.end(); ++it) writeFile(folder.filePath(it.key()), it.value());
        const QString message = messageOf([&] { await(engine.load(folder.path())); });
        EXPECT_TRUE(message.startsWith(c.message.arg(folder.path()))) << message.toStdString();
        EXPECT_FALSE(engine.isLoaded());
    }
}

TEST(SherpaOnnxEngine, TheLibraryRefusesMissingFilesCleanly)
{
    // Straight to the worker step: the library validates the paths and answers null.
    const auto files = ParakeetModelFiles::in(QStringLiteral("/nonexistent/parakeet"));
    // A direct call goes round the folder checks in load, which would refuse the missing files
    // first. Null comes back as the handle value 0.
    EXPECT_EQ(createSherpaRecognizer({NativeBackend::cpu, libraryPath()}, files, QStringLiteral("cpu"), 1), 0u);
}

TEST(SherpaOnnxEngine, NothingLoaded)
{
    SherpaOnnxEngine engine(parlavox::testing::binaryFolder());
    // The missing model is what gets reported, although /x.wav is not a real recording either.
    EXPECT_EQ(messageOf([&] { await(engine.transcribe(buildTranscriptionRequest(QStringLiteral("/x.wav"), {}))); }),
              QStringLiteral("No transcription model is loaded."));
    // Unloading with nothing loaded must be harmless, and release must then report true within its
    // 100 ms.
    engine.unload();
    EXPECT_TRUE(await(engine.release(std::chrono::milliseconds(100))));
}
