// Queue overhead of a dictated take: from AppController::enqueueTranscription to the take saved
// in its report (engine, loop check, lexicon, text chain, the encrypted database write with the
// audio, the staged file removed, the queue's own steps), against the engine's own
// transcription of the same 10-second take, in the same run. The model is generated at whisper
// base dimensions (512 wide, 6 layers). Each iteration times both, in alternating order, and
// then the job's steps outside the engine one by one, to show where the added time goes.

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/managed_instruct_model_files.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/take_audio_cache.h"
#include "app/audio/wav_format.h"
#include "app/core/app_notices.h"
#include "app/core/preferences_store.h"
#include "app/layout/llama_server_manager.h"
#include "app/models/model_catalogue.h"
#include "app/models/model_manager.h"
#include "app/speech/loop_detection.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "app/storage/secure_key_store.h"
#include "app/storage/store_take_audio.h"
#include "app/text/lexicon_cache.h"
#include "app/text/lexicon_corrector.h"
#include "app/text/transcript_post_processor.h"
#include "app/text/vocabulary_correction.h"
#include "tests/support/app_controller_parts.h"
#include "tests/support/async.h"
#include "tests/support/fixed_key_store.h"
#include "tests/support/run_program.h"

#include "bench/bench_measure.h"
#include "bench/bench_media.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPropertyNotifier>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::median;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps the fraction of a millisecond, which the short steps outside the engine need.
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Needs at least one value: on an empty vector min_element gives end(), which must not be
// dereferenced.
double minOf(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Wall time of one call in milliseconds. An asynchronous step has to be awaited inside the action,
// otherwise only its start is measured.
template<typename Action>
double timed(Action action)
{
    const auto start = Clock::now();
    action();
    return ms(Clock::now() - start);
}

// What main prepares and the benchmark uses. Member order matters: config is built from
// preferences, and parts is handed state, config and notices, so parts is declared after them and
// destroyed before them.
struct Bench {
    QTemporaryDir dir;
    QString take;     // 10 s, 16 kHz mono 16-bit
    QString cacheDir; // the staged copies go here
    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository config{preferences};
    application::AppState state;
    core::AppNotices notices;
    std::unique_ptr<testing::AppControllerParts> parts;
    core::ReportPtr report = core::Report::newReport("bench");
    int copies = 0;

    // Gives a fresh copy of the take, because the queue removes the file it is given. The counter
    // makes each name new, since QFile::copy does not overwrite an existing file. An iteration
    // uses three copies: one for the engine alone, one for the queue and one for the separate
    // save.
    QString stagedCopy()
    {
        const QString path = cacheDir + QStringLiteral("/recording_%1.wav").arg(++copies);
        QFile::copy(take, path);
        return path;
    }
};

// Points to main's local data without owning it. It must be set before the benchmarks run, as
// queueOverhead receives nothing but the benchmark state.
Bench* bench = nullptr;

void queueOverhead(benchmark::State& benchState)
{
    Bench& b = *bench;
    speech::TranscriptionEngine& engine = b.parts->engines->whisper;
    std::vector<double> engineMs, queueMs, chainMs, saveMs, fileMs;
    Clock::time_point finished;
    // Stamps the moment the current operation becomes empty, so the time waitUntil takes to notice
    // it is not charged to the queue. A later stamp replaces an earlier one. The notifier stays
    // subscribed only while this object lives.
    QPropertyNotifier whenIdle = b.state.currentOperationBindable().addNotifier([&] {
        if (!b.state.currentOperation()) finished = Clock::now();
    });
    int iteration = 0;
    for (auto _ : benchState) {
        // Even iterations start with the engine, odd ones with the queue, so neither side always
        // benefits from what the other left warm.
        const bool engineFirst = iteration++ % 2 == 0;
        speech::TranscriptionResult heard;
        const auto engineAlone = [&] {
            // Copying and removing the file stay outside the timed call. The result is kept in
            // heard, which the separate steps below reuse whichever side ran first.
            const QString path = b.stagedCopy();
            engineMs.push_back(timed(
                [&] { heard = await(engine.transcribe(speech::buildTranscriptionRequest(path, "fr")), 600000); }));
            QFile::remove(path);
        };
        const auto throughQueue = [&] {
            const QString path = b.stagedCopy();
            // Read again for each take, because the report grows during the run.
            const qsizetype before = b.report->transcriptions.size();
            const auto start = Clock::now();
            b.parts->controller->enqueueTranscription(b.report, "fr", path, std::nullopt, std::nullopt, true);
            // Idle means nothing running and nothing waiting: an empty current operation alone
            // could be seen before the queued job has started.
            parlavox::testing::waitUntil(
                [&] { return !b.state.currentOperation() && b.state.operationQueue().isEmpty(); }, 600000);
            queueMs.push_back(ms(finished - start));
            // A take counts as saved when the report has exactly one more transcription and the
            // staged file is gone. A wait that runs out of time with the job unfinished is caught
            // here too.
            if (b.report->transcriptions.size() != before + 1 || QFile::exists(path)) {
                benchState.SkipWithError("the take was not saved");
            }
        };
        if (engineFirst) {
            engineAlone();
            throughQueue();
        } else {
            throughQueue();
            engineAlone();
        }

        // The job's steps outside the engine, one by one, on the same take.
        chainMs.push_back(timed([&] {
            // Each step works on the output of the one before: loop check, vocabulary correction,
            // then post-processing of the trimmed text.
            const auto loops = speech::detectTranscriptionLoops(heard, b.notices);
            const auto corrected = await(text::correctVocabulary(b.parts->corrector, loops.result, "fr", true));
            benchmark::DoNotOptimize(
                await(text::postProcessTranscript(b.parts->postProcessor, corrected.result.text.trimmed(), "fr", true,
                                                  b.state.enableMeasurementFormatting())));
        }));
        const QString path = b.stagedCopy();
        auto take = std::make_shared<core::Transcription>(heard.text, heard.text, std::nullopt,
                                                          QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt);
        // The file's cost is taken in two parts around the save, which needs the file still in
        // place. The removal is added to the same entry, so fileMs keeps one value per iteration.
        fileMs.push_back(timed([&] { benchmark::DoNotOptimize(audio::readWavDuration(path)); }));
        saveMs.push_back(timed([&] { await(b.parts->reports->saveTranscription(path, b.report, take)); }));
        fileMs.back() += timed([&] { QFile::remove(path); });
    }
    // Differences of summaries, not of paired runs: the two minima may come from different
    // iterations. With an engine minimum of 2000 ms and a queue minimum of 2060 ms, the added time
    // is 60 ms and the ratio 1.03.
    const double overheadMin = minOf(queueMs) - minOf(engineMs);
    const double overheadMedian = median(queueMs) - median(engineMs);
    benchState.counters["engine_min_ms"] = minOf(engineMs);
    benchState.counters["engine_median_ms"] = median(engineMs);
    benchState.counters["queue_min_ms"] = minOf(queueMs);
    benchState.counters["queue_median_ms"] = median(queueMs);
    benchState.counters["queue_vs_engine_min"] = minOf(queueMs) / minOf(engineMs);
    benchState.counters["queue_vs_engine_median"] = median(queueMs) / median(engineMs);
    benchState.counters["added_min_ms"] = overheadMin;
    benchState.counters["added_median_ms"] = overheadMedian;
    benchState.counters["chain_median_ms"] = median(chainMs);
    benchState.counters["save_median_ms"] = median(saveMs);
    benchState.counters["file_median_ms"] = median(fileMs);
    // What the separate steps do not explain. With 60 ms added and medians of 10, 30 and 2 ms for
    // chain, save and file, 18 ms remain. Medians do not add up exactly, so a small negative value
    // is possible.
    benchState.counters["rest_median_ms"] = overheadMedian - median(chainMs) - median(saveMs) - median(fileMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder: the staged takes go to the audio cache folder inside it.
    QTemporaryDir runtime;
    // An XDG runtime folder must be accessible to its owner only. The variable is set before
    // audioCacheDirectory() is called below.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication app(argc, argv);
    // Declared after the application and the runtime folder, so it is destroyed while both still
    // exist.
    Bench data;
    bench = &data;

    // A 10-second French dictation as the recorder writes it.
    const QString spoken = data.dir.filePath("spoken.wav");
    parlavox::testing::speakSentence(spoken);
    data.take = data.dir.filePath("take10.wav");
    parlavox::testing::writeTakeAudio(spoken, data.take, 3, 10);
    data.cacheDir = audio::audioCacheDirectory();
    const QString model = data.dir.filePath("base.bin");
    parlavox::testing::makeWhisperModel(model, parlavox::testing::whisperBaseDimensions);

    // The parts work on the same state object that queueOverhead watches, which is how the
    // benchmark sees a job end.
    data.parts = std::make_unique<testing::AppControllerParts>(data.state, data.config, data.notices,
                                                               QList<models::ModelDescriptor>{},
                                                               std::make_unique<testing::FixedKeyStore>());

    // Loaded ahead of the run, so the first engine measurement does not include reading the model.
    await(data.parts->engines->whisper.load(model), 600000);
    {
        application::StateAction action;
        // The state names the catalogue's default model as selected and ready, while the engine
        // holds the generated one.
        data.state.setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
        data.state.setLoadModelStatus(models::LoadModelStatus::ready);
        data.state.setReports(data.state.reports().loaded({data.report}));
    }
    // The report is stored before any take is saved into it.
    await(data.parts->reports->create(data.report));
    // The lexicon index is built once, before timing.
    await(data.parts->corrector.correct(speech::TranscriptionResult{}, "fr"));

    // Twelve is even, so each side goes first six times. The benchmark's own time covers the whole
    // iteration, with file copies and separate steps; the counters hold the comparison.
    benchmark::RegisterBenchmark("queue_overhead/10s_take_base_512x6", queueOverhead)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(12)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The controller goes before the model is unloaded, so it cannot hand the engine more work.
    data.parts->controller.reset();
    data.parts->engines->whisper.unload();
    return 0;
}
