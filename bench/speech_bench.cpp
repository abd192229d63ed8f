// Speech benchmarks:
//  - our whisper.cpp wrapper (WAV loading, resampling, decode, result reading) against a raw
//    whisper_full call on the same 16 kHz samples, with the generated model at whisper-tiny
//    dimensions (384 wide, 4 layers) and at base dimensions (512 wide, 6 layers);
//  - loadPcmAudio of 10 minutes of 44.1 kHz stereo (reading, decoding, resampling), and of
//    a 68-byte file at an odd rate (383,998 Hz), whose cost should follow its length.
// The models have random weights; their decoder emits one short scripted segment, so the
// decode is dominated by the encoder over the 30-second window, as with real speech.

#include "app/speech/decoder_threads.h"
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/whisper_bindings.h"
#include "app/speech/whisper_engine.h"
#include "app/audio/wav_format.h"

#include "bench/bench_media.h"

#include "tests/support/async.h"
#include "tests/support/run_program.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

using namespace parlavox::speech;

using parlavox::testing::runProgram;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString speech30;    // 30 s of espeak-ng speech at 22,050 Hz
    QString take30;      // the same as a take is recorded: 16 kHz mono 16-bit
    PcmAudio samples16k; // the take's samples, as the decoder gets them
    QString longStereo;  // 10 min, 44.1 kHz stereo
};

Fixture* fixture = nullptr;

struct ModelUnderTest {
    std::unique_ptr<WhisperEngine> engine;
    QString path;
};

ModelUnderTest loadModel(const QString& name, const QStringList& dimensions)
{
    ModelUnderTest model;
    model.path = fixture->dir.filePath(name);
    parlavox::testing::makeWhisperModel(model.path, dimensions);
    model.engine = std::make_unique<WhisperEngine>(QCoreApplication::applicationDirPath());
    parlavox::testing::await(model.engine->load(model.path), 600000);
    return model;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minOf(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// One iteration = the raw call, then the wrapper on the 16 kHz take, then the wrapper on the
// 22.05 kHz file, back to back, so that all three see the same machine load. The counters
// hold the minimum and median of each (milliseconds) and their ratios.
void pairedDecode(benchmark::State& state, WhisperEngine* engine)
{
    const NativeLibrary library = *engine->library();
    const WhisperBindings b = WhisperBindings::open(library.path);
    auto* context = reinterpret_cast<whisper_context*>(engine->handle());
    // The context is made without a state: the raw call gets its own, kept for the whole run
    // like the engine keeps its idle state.
    whisper_state* rawState = b.whisper_init_state(context);
    if (!rawState) {
        state.SkipWithError("whisper_init_state failed");
        return;
    }
    const auto takeRequest = buildTranscriptionRequest(fixture->take30, QStringLiteral("fr"));
    const auto resampledRequest = buildTranscriptionRequest(fixture->speech30, QStringLiteral("fr"));
    const QByteArray language = whisperLanguage(takeRequest.language).toUtf8();
    whisper_full_params* params = b.whisper_full_default_params_by_ref(WHISPER_SAMPLING_BEAM_SEARCH);
    applyWhisperRequest(*params, takeRequest, decoderThreadCount(), language);
    const auto& samples = fixture->samples16k.samples;
    const auto timed = [](const auto& action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> raw, take, resampled;
    for (auto _ : state) {
        raw.push_back(timed([&] {
            if (b.whisper_full_with_state(context, rawState, *params, samples.data(), int(samples.size())) != 0)
                state.SkipWithError("whisper_full failed");
        }));
        take.push_back(timed(
            [&] { benchmark::DoNotOptimize(parlavox::testing::await(engine->transcribe(takeRequest), 600000)); }));
        resampled.push_back(timed(
            [&] { benchmark::DoNotOptimize(parlavox::testing::await(engine->transcribe(resampledRequest), 600000)); }));
    }
    b.whisper_free_params(params);
    b.whisper_free_state(rawState);
    state.counters["raw_min_ms"] = minOf(raw);
    state.counters["take_min_ms"] = minOf(take);
    state.counters["resampled_min_ms"] = minOf(resampled);
    state.counters["take_vs_raw_min"] = minOf(take) / minOf(raw);
    state.counters["take_vs_raw_median"] = medianOf(take) / medianOf(raw);
    state.counters["resampled_vs_raw_min"] = minOf(resampled) / minOf(raw);
    state.counters["resampled_vs_raw_median"] = medianOf(resampled) / medianOf(raw);
}

// The wrapper's own work around the native decode, measured alone (free of the decode's
// noise): audio loading (and resampling for the 22.05 kHz file), opening the bindings with
// their layout check, the parameter record, and the hop to a worker and back.
void wrapperOwnWork(benchmark::State& state, WhisperEngine* engine, const QString* wav)
{
    const QString libraryPath = engine->library()->path;
    const auto emptyRequest = buildLiveTranscriptionRequest(PcmAudio{{}, 16000}, QStringLiteral("fr"));
    for (auto _ : state) {
        const PcmAudio audio = loadPcmAudio(WavFileAudioSource{*wav});
        benchmark::DoNotOptimize(audio);
        const WhisperBindings b = WhisperBindings::open(libraryPath);
        whisper_full_params* params = b.whisper_full_default_params_by_ref(WHISPER_SAMPLING_BEAM_SEARCH);
        b.whisper_free_params(params);
        benchmark::DoNotOptimize(parlavox::testing::await(engine->transcribe(emptyRequest)));
    }
}

void loadLongStereo(benchmark::State& state)
{
    for (auto _ : state) {
        auto audio = loadPcmAudio(WavFileAudioSource{fixture->longStereo});
        benchmark::DoNotOptimize(audio);
    }
    state.counters["audio_seconds"] = 600;
}

void resampleOnly(benchmark::State& state)
{
    std::vector<float> mono(std::size_t(44100) * 600);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (auto& v : mono) v = dist(rng);
    for (auto _ : state) {
        auto out = resampleTo16k(mono, 44100);
        benchmark::DoNotOptimize(out);
    }
}

// A tiny file at a rate whose period of output positions is long: its one output sample
// costs no weight table.
void resampleTinyOddRate(benchmark::State& state)
{
    const std::vector<float> samples(24, 0.125f);
    for (auto _ : state) {
        auto out = resampleTo16k(samples, 383998);
        benchmark::DoNotOptimize(out);
    }
    state.counters["table_weights"] = double(resamplerTableWeights(383998, samples.size()));
}

void writeLongStereo(const QString& path)
{
    const qint64 frames = 44100LL * 600;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(parlavox::audio::buildWavHeader(2, frames * 4, 44100));
    std::vector<qint16> block(44100 * 2);
    for (qint64 second = 0; second < 600; ++second) {
        for (int i = 0; i < 44100; ++i) {
            const double t = double(second * 44100 + i) / 44100;
            block[2 * i] = qint16(8000 * std::sin(2 * M_PI * 220 * t));
            block[2 * i + 1] = qint16(6000 * std::sin(2 * M_PI * 330 * t));
        }
        file.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 2));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture data;
    fixture = &data;
    const QString once = data.dir.filePath("speech.wav");
    parlavox::testing::speakSentence(once);
    data.speech30 = data.dir.filePath("speech30.wav");
    runProgram("sox", {once, data.speech30, "repeat", "6", "trim", "0", "30"});
    data.take30 = data.dir.filePath("take30.wav");
    parlavox::testing::writeTakeAudio(data.speech30, data.take30, 0, 30);
    data.samples16k = loadPcmAudio(WavFileAudioSource{data.take30});
    data.longStereo = data.dir.filePath("long.wav");
    writeLongStereo(data.longStereo);

    ModelUnderTest tiny = loadModel("tiny.bin",
                                    {"--width", "384", "--heads", "6", "--audio-layers", "4", "--text-layers", "4"});
    ModelUnderTest base = loadModel("base.bin", parlavox::testing::whisperBaseDimensions);

    benchmark::RegisterBenchmark("tiny_384x4/raw_vs_wrapper", pairedDecode, tiny.engine.get())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(16)
        ->UseRealTime();
    benchmark::RegisterBenchmark("base_512x6/raw_vs_wrapper", pairedDecode, base.engine.get())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(16)
        ->UseRealTime();
    benchmark::RegisterBenchmark("wrapper_own_work/30s_16k_take", wrapperOwnWork, tiny.engine.get(), &data.take30)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->UseRealTime();
    benchmark::RegisterBenchmark("wrapper_own_work/30s_22k_file", wrapperOwnWork, tiny.engine.get(), &data.speech30)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->UseRealTime();
    benchmark::RegisterBenchmark("loadPcmAudio/10min_44k1_stereo", loadLongStereo)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("resampleTo16k/10min_44k1_mono", resampleOnly)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("resampleTo16k/68B_383998Hz", resampleTinyOddRate)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tiny.engine->unload();
    base.engine->unload();
    return 0;
}
