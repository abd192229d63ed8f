// Recording and import benchmarks:
//  - import: our FFmpeg decoder turning a 60-minute 44.1 kHz stereo MP3 into the 16 kHz mono
//    WAV of a take, against Debian's `ffmpeg -i ... -ar 16000 -ac 1` on the same file, in
//    turns so both see the same machine load;
//  - recording: the CPU time of the recorder (Qt Multimedia capture, levels, stream writing,
//    PCM republishing) over 60 s of speech fed at real-time pace through a PulseAudio pipe
//    source, as a fraction of one core (run under scripts/with-services.sh);
//  - live preview: the pace ratio (decode time / window length) of live windows of 2, 4 and
//    8 s with the generated whisper model at base dimensions (512 wide, 6 layers); the preview
//    keeps up below 0.7 and stops above 1.

#include "app/audio/audio_cache_directory.h"
#include "app/audio/recorder_session.h"
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/whisper_engine.h"
#include "runner/audio_decoder.h"

#include "bench/bench_media.h"
#include "bench/bench_measure.h"

#include "tests/support/async.h"
#include "tests/support/pulse_pipe_source.h"
#include "tests/support/run_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using parlavox::testing::await;
using parlavox::testing::waitUntil;

using parlavox::testing::processCpuSeconds;
using parlavox::testing::PulsePipeSource;
using parlavox::testing::runProgram;
using parlavox::testing::secondsSince;

namespace {

// Inputs that main generates once in a temporary directory and the benchmarks only read. Main
// fills it, points the global at it, loads the whisper model, then registers and runs the
// benchmarks, so no timed section pays for that preparation. Each benchmark takes its own
// timestamps inside the loop and reports its findings as counters. The directory and its files go
// away when main returns.
struct Fixture {
    QTemporaryDir dir;
    QString hourMp3;
    QString speech16k; // raw 16 kHz mono 16-bit PCM, 60 s
};

// Points at a local of main, so it is valid only from its assignment there until main returns.
Fixture* fixture = nullptr;

// Each iteration times both decoders, so the library's own time is their sum plus the
// placeholder's writing; the comparison is in the counters.
void importHourMp3(benchmark::State& state)
{
    const QString cache = fixture->dir.filePath("cache");
    const parlavox::runner::AudioDecoder decoder(cache);
    std::vector<double> ours, reference;
    double frames = 0;
    for (auto _ : state) {
        const QString destination = cache + "/import.wav";
        // The destination is reset to 44 zero bytes before each decode, so the previous
        // iteration's output is gone. This happens before the clock starts.
        QFile placeholder(destination);
        placeholder.open(QIODevice::WriteOnly | QIODevice::Truncate);
        placeholder.write(QByteArray(44, '\0'));
        placeholder.close();
        parlavox::runner::AudioDecodeRequest request;
        request.source = fixture->hourMp3;
        request.destination = destination;
        request.maxSeconds = 14400;
        auto start = std::chrono::steady_clock::now();
        frames = double(decoder.decode(request).frames);
        ours.push_back(secondsSince(start));

        start = std::chrono::steady_clock::now();
        runProgram("ffmpeg",
                   {"-v", "error", "-y", "-i", fixture->hourMp3, "-ar", "16000", "-ac", "1", cache + "/reference.wav"});
        reference.push_back(secondsSince(start));
    }
    // The best run is the one least disturbed by other load. Runs of 3.0 and 3.4 s against 4.0 and
    // 5.0 s give 3.0 / 4.0 = 0.75; below 1, our decoder is faster.
    const double bestOurs = *std::min_element(ours.begin(), ours.end());
    const double bestReference = *std::min_element(reference.begin(), reference.end());
    state.counters["ours_s"] = bestOurs;
    state.counters["ffmpeg_s"] = bestReference;
    state.counters["ours_vs_ffmpeg"] = bestOurs / bestReference;
    // Shows that the whole file was decoded: 3600 s at 16 kHz is 57,600,000 frames, which gives
    // 60.
    state.counters["audio_min"] = frames / 16000 / 60;
}

void recorderCpu(benchmark::State& state)
{
    PulsePipeSource source(
        [](const QString& message) { qFatal("%s (run under scripts/with-services.sh)", qPrintable(message)); },
        QStringLiteral("BenchMic"));
    QFile speech(fixture->speech16k);
    if (!speech.open(QIODevice::ReadOnly)) qFatal("no speech at %s", qPrintable(fixture->speech16k));
    const QByteArray pcm = speech.readAll();
    double fraction = 0;
    // Declared outside the loop so the counter can read it afterwards. It is not reset between
    // iterations, so the wait on it below relies on the single iteration registered in main.
    qint64 received = 0;
    for (auto _ : state) {
        parlavox::audio::RecorderSession session;
        QObject::connect(&session, &parlavox::audio::RecorderSession::pcmChunk,
                         [&](const QByteArray& chunk) { received += chunk.size(); });
        await(session.start(parlavox::audio::InputDevice{source.deviceId(), "BenchMic"}, true));
        source.feed(pcm);
        // The clocks start once the session is recording, so opening the device is left out, while
        // stopping and discarding the take are counted.
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        waitUntil([&] { return !source.isFeeding(); }, 120000);
        // The end of feeding does not mean the last chunks have arrived, so up to 5 s more are
        // allowed for 1,920,000 bytes. Running out of time is not fatal: recorded_s then shows
        // less than 60.
        waitUntil([&] { return received >= 60 * 32000; }, 5000);
        const auto take = await(session.stop());
        await(session.discard());
        // For example, 1.2 s of processor time over 60 s of wall time gives 0.02.
        fraction = (processCpuSeconds() - cpuStart) / secondsSince(wallStart);
        benchmark::DoNotOptimize(take);
    }
    parlavox::audio::clearAudioCache();
    state.counters["cpu_fraction_of_one_core"] = fraction;
    state.counters["recorded_s"] = double(received) / 32000;
}

void livePace(benchmark::State& state, parlavox::speech::WhisperEngine* engine, double windowSeconds)
{
    QFile file(fixture->speech16k);
    file.open(QIODevice::ReadOnly);
    // One second is 16,000 samples of 2 bytes, so a 2 s window reads 64,000 bytes and yields
    // 32,000 samples.
    const QByteArray pcm = file.read(qint64(windowSeconds * 32000));
    std::vector<float> window(std::size_t(pcm.size() / 2));
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    // Scales to -1 up to just under 1: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (std::size_t i = 0; i < window.size(); ++i) window[i] = float(samples[i]) / 32768.0f;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto decoding = engine->transcribe(
            parlavox::speech::buildLiveTranscriptionRequest(parlavox::audio::PcmAudio{window, 16000}, "fr"));
        benchmark::DoNotOptimize(await(std::move(decoding), 600000));
        // A 4 s window decoded in 2 s gives 0.5. The time includes building the request.
        ratios.push_back(secondsSince(start) / windowSeconds);
    }
    // Sorting puts the minimum first and, with the five registered iterations, the median at index
    // 2.
    std::sort(ratios.begin(), ratios.end());
    state.counters["pace_ratio_median"] = ratios[ratios.size() / 2];
    state.counters["pace_ratio_min"] = ratios.front();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is built, so this must come first; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture data;
    fixture = &data;
    QDir(data.dir.path()).mkdir("cache");
    data.hourMp3 = data.dir.filePath("hour.mp3");
    // The two channels carry different tones, so the conversion to mono has real mixing to do.
    runProgram("ffmpeg",
               {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=220:sample_rate=44100:duration=3600", "-f", "lavfi",
                "-i", "sine=frequency=330:sample_rate=44100:duration=3600", "-filter_complex",
                "[0:a][1:a]amerge=inputs=2", "-ac", "2", "-b:a", "128k", data.hourMp3});
    const QString once = data.dir.filePath("speech.wav");
    parlavox::testing::speakSentence(once);
    data.speech16k = data.dir.filePath("speech60.raw");
    // The length must stay at 60 s, because recorderCpu waits for that many seconds of bytes.
    parlavox::testing::writeTakeAudio(once, data.speech16k, 12, 60);

    const QString model = data.dir.filePath("base.bin");
    parlavox::testing::makeWhisperModel(model, parlavox::testing::whisperBaseDimensions);
    // One engine serves the three live windows. They hold its address, so it must outlive the run.
    parlavox::speech::WhisperEngine base(QCoreApplication::applicationDirPath());
    await(base.load(model), 600000);

    // Real time is used because the reference decoder works in another process, whose processor
    // time would not be counted here.
    benchmark::RegisterBenchmark("import/60min_44k1_stereo_mp3", importHourMp3)
        ->Unit(benchmark::kSecond)
        ->Iterations(2)
        ->UseRealTime();
    benchmark::RegisterBenchmark("recorder/60s_fed_speech", recorderCpu)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    // The window length goes into the name, so 2.0 registers live_pace/base_512x6/2s_window.
    for (double seconds : {2.0, 4.0, 8.0}) {
        benchmark::RegisterBenchmark(
            QStringLiteral("live_pace/base_512x6/%1s_window").arg(seconds).toStdString().c_str(), livePace, &base,
            seconds)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->UseRealTime();
    }
    // The library's flags are parsed only here, so even a filtered run first generates every input
    // and loads the model.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    base.unload();
    return 0;
}
