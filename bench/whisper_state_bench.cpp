// Memory of the idle whisper.cpp decoding state at large-v3 dimensions: a generated model of
// the real shape (width 1280, 20 heads, 32 + 32 layers, 128 mel bands; random weights), loaded
// by the engine; resident memory after the load, after one decode (its state kept idle) and
// after the engine freed that state. The model (about 3 GB) is made once in the work folder,
// or taken from PARLAVOX_WHISPER_STATE_MODEL.
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/whisper_engine.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace parlavox;

namespace {

// Resident memory of this process in bytes (VmRSS).
qint64 residentBytes()
{
    // The kernel builds this file as it is read and reports its size as 0, so it is read whole
    // with readAll() and not by a loop that tests for the end. A result of -1 means that the
    // figure could not be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The value is in units of 1024 bytes: "VmRSS:    2048 kB" loses its first 6 characters,
        // is trimmed to "2048 kB", and its first word gives 2048 * 1024 = 2097152 bytes.
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Returns a path that is valid only while `work` lives when the model is generated, as the
// temporary folder takes the file with it. An empty string means that the generator failed.
QString largeModel(QTemporaryDir& work)
{
    const QString given = qEnvironmentVariable("PARLAVOX_WHISPER_STATE_MODEL");
    if (!given.isEmpty() && QFileInfo(given).isFile()) return given;
    const QString path = work.filePath(QStringLiteral("large-v3-dimensions.bin"));
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(PARLAVOX_SOURCE_DIR "/tools/make_whisper_model.py"), path, QStringLiteral("--width"),
                QStringLiteral("1280"), QStringLiteral("--heads"), QStringLiteral("20"),
                QStringLiteral("--audio-layers"), QStringLiteral("32"), QStringLiteral("--text-layers"),
                QStringLiteral("32"), QStringLiteral("--mels"), QStringLiteral("128")});
    // No time limit, as writing gigabytes can be slow; a program that could not start also returns
    // false here.
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) return {};
    return path;
}

// A sine of amplitude 0.3 advancing 0.05 radian per sample, about 127 Hz at 16 kHz; 1.0 s gives
// 16000 samples.
speech::PcmAudio tone(double seconds)
{
    speech::PcmAudio audio;
    audio.sampleRate = 16000;
    audio.samples.resize(size_t(seconds * audio.sampleRate));
    for (size_t i = 0; i < audio.samples.size(); ++i) audio.samples[i] = float(0.3 * std::sin(i * 0.05));
    return audio;
}

double megabytes(qint64 bytes)
{
    return bytes / 1e6;
}

void BM_IdleWhisperStateAtLargeV3Dimensions(benchmark::State& state)
{
    QTemporaryDir work;
    const QString model = largeModel(work);
    if (model.isEmpty()) {
        state.SkipWithError("could not make the large-v3 sized model");
        return;
    }
    for (auto _ : state) {
        speech::WhisperEngine engine(QCoreApplication::applicationDirPath());
        const qint64 before = residentBytes();
        testing::await(engine.load(model), 600000);
        const qint64 loaded = residentBytes();
        // One request serves all four decodes, so that their times differ by the state and not by
        // the audio.
        const auto request = speech::buildLiveTranscriptionRequest(tone(1.0), QStringLiteral("en"));
        QElapsedTimer timer;
        timer.start();
        testing::await(engine.transcribe(request), 600000);
        const double firstDecode = timer.nsecsElapsed() / 1e9;
        const qint64 decoded = residentBytes();
        // Read before the next decode, to tell whether the resident figure just taken includes a
        // kept state.
        const bool kept = engine.holdsIdleState();
        timer.restart();
        testing::await(engine.transcribe(request), 600000);
        const double withKeptState = timer.nsecsElapsed() / 1e9;

        // Limits this low make a state of any real size due for release almost at once; the decode
        // that follows runs under them, and the wait ends when the engine holds no state.
        engine.setIdleStatePolicy({.idlePeriod = std::chrono::milliseconds(1), .largeStateBytes = 1});
        testing::await(engine.transcribe(request), 600000);
        testing::waitUntil([&] { return !engine.holdsIdleState(); }, 60000);
        const qint64 released = residentBytes();
        // Needs the loaded model's handle, so it comes before release().
        const qint64 estimate = speech::estimateWhisperStateBytes(*engine.library(), engine.handle());
        timer.restart();
        testing::await(engine.transcribe(request), 600000);
        const double withFreshState = timer.nsecsElapsed() / 1e9;

        std::printf("resident: before load %.0f MB, loaded %.0f MB, after a decode %.0f MB (state kept: %s), "
                    "state freed %.0f MB\n",
                    megabytes(before), megabytes(loaded), megabytes(decoded), kept ? "yes" : "no", megabytes(released));
        std::printf("idle state: %.0f MB resident (attention caches estimated at %.0f MB)\n",
                    megabytes(decoded - released), megabytes(estimate));
        std::printf("decode of 1 s: first %.2f s, with the kept state %.2f s, with a fresh state %.2f s\n", firstDecode,
                    withKeptState, withFreshState);
        // The model's weights are in both figures and cancel out: 3500 MB after the decode and
        // 3100 MB after the release give 400 MB.
        state.counters["idle_state_MB"] = megabytes(decoded - released);
        state.counters["estimate_MB"] = megabytes(estimate);
        testing::await(engine.release());
    }
}
// A single iteration, since memory left in the process by an earlier one would shift the next
// baseline.
BENCHMARK(BM_IdleWhisperStateAtLargeV3Dimensions)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmark runs, which asks it for the folder of the engine's
    // libraries.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
