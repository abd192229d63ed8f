// Waveform peaks and playback copies of a 30-minute take (16 kHz mono 16-bit, 57.6 MB).
// References in the same run: reading the file, and writing it with a plain QFile.
#include "app/audio/take_audio_cache.h"
#include "app/audio/wav_format.h"
#include "app/audio/waveform_peaks.h"
#include "app/storage/connection.h"
#include "app/storage/database_provider.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace parlavox::audio;

namespace {

constexpr qint64 kRate = 16000;
// 28,800,000 frames: 57.6 MB at two bytes a sample, 115.2 MB at four.
constexpr qint64 kFrames = 30 * 60 * kRate;

QByteArray thirtyMinutePcm16()
{
    QByteArray samples(kFrames * 2, '\0');
    auto* data = reinterpret_cast<qint16*>(samples.data());
    for (qint64 i = 0; i < kFrames; ++i) {
        // The loudness steps up each second and repeats every three: peaks of about 4000, 8000,
        // then 12000, all within the 16-bit range.
        data[i] = qint16(12000 * std::sin(double(i) * 0.05) * (1 + (i / kRate) % 3) / 3);
    }
    return buildWavHeader(1, samples.size(), kRate) + samples;
}

QByteArray thirtyMinuteFloat32()
{
    QByteArray header = buildWavHeader(1, kFrames * 4, kRate);
    // Bytes 20 and 34 are the low bytes of the little-endian format tag and bits-per-sample fields
    // of a standard WAV header.
    header[20] = 3; // IEEE float
    header[34] = 32;
    QByteArray samples(kFrames * 4, '\0');
    auto* data = reinterpret_cast<float*>(samples.data());
    for (qint64 i = 0; i < kFrames; ++i) data[i] = float(0.4 * std::sin(double(i) * 0.05));
    return header + samples;
}

// Built on the first call and kept for the whole process, so the benchmarks share one buffer and
// the sines are computed once.
const QByteArray& take()
{
    static const QByteArray bytes = thirtyMinutePcm16();
    return bytes;
}

// The member order matters: path is initialised from dir, so dir must come first. The directory is
// deleted with the object, so the path is valid only while the object lives.
struct TakeFile {
    QTemporaryDir dir;
    QString path = dir.filePath("take.wav");
    TakeFile()
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(take());
    }
};

TakeFile& takeFile()
{
    static TakeFile file;
    return file;
}

// Opens the file afresh and reads it whole in each iteration; DoNotOptimize keeps the compiler
// from dropping the unused result.
void BM_ReadTakeFile(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(takeFile().path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_ReadTakeFile)->Unit(benchmark::kMillisecond);

// Works on the same samples as BM_PeaksOfTakeFile, but passes them as bytes already in memory
// instead of a path.
void BM_PeaksOfTakeBytes(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(waveformPeaksFromBytes(take()));
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_PeaksOfTakeBytes)->Unit(benchmark::kMillisecond);

void BM_PeaksOfTakeFile(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(computeWaveformPeaks(takeFile().path));
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_PeaksOfTakeFile)->Unit(benchmark::kMillisecond);

void BM_PeaksOfFloatTakeBytes(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count. The float take has as many frames as the 16-bit one but twice the sample
    // bytes, so compare times rather than bytes per second.
    static const QByteArray floats = thirtyMinuteFloat32();
    for (auto _ : state) benchmark::DoNotOptimize(waveformPeaksFromBytes(floats));
    state.SetBytesProcessed(state.iterations() * floats.size());
}
BENCHMARK(BM_PeaksOfFloatTakeBytes)->Unit(benchmark::kMillisecond);

// Truncate makes each iteration rewrite the same file from empty. Closing hands the data to the
// system without forcing it to disk, unlike the flushed write of BM_MaterialiseTake. Real time is
// reported because waiting for the disk uses no CPU time.
void BM_WriteTakePlainFile(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QFile file(dir.filePath("plain.wav"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(take());
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_WriteTakePlainFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stored bytes handed over by the loader as the database would, then written privately,
// flushed to disk and renamed into place.
void BM_MaterialiseTake(benchmark::State& state)
{
    // Declared before the cache, so the directory is removed only after the cache is destroyed.
    QTemporaryDir dir;
    TakeAudioCache cache([](const QString&) -> QCoro::Task<std::optional<QByteArray>> { co_return take(); },
                         dir.filePath("playback"));
    for (auto _ : state) {
        state.PauseTiming();
        // Evicted outside the timed part, so that materialise has to produce the file again
        // instead of finding the copy from the previous iteration.
        parlavox::testing::await(cache.evictTake("take"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(parlavox::testing::await(cache.materialise("take")));
    }
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_MaterialiseTake)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peaks through the cache on a worker, the file already materialised.
void BM_PeaksOfMaterialisedTake(benchmark::State& state)
{
    QTemporaryDir dir;
    TakeAudioCache cache([](const QString&) -> QCoro::Task<std::optional<QByteArray>> { co_return take(); },
                         dir.filePath("playback"));
    parlavox::testing::await(cache.materialise("take"));
    for (auto _ : state) {
        state.PauseTiming();
        // Both steps are untimed: the file is evicted and written again, so that peaksOf starts
        // from a fresh copy and not from what an earlier iteration left in the cache.
        parlavox::testing::await(cache.evictTake("take"));
        parlavox::testing::await(cache.materialise("take"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(parlavox::testing::await(cache.peaksOf("take")));
    }
}
// Real time, because the CPU time reported by default covers the benchmark's own thread and would
// miss the worker's share.
BENCHMARK(BM_PeaksOfMaterialisedTake)->Unit(benchmark::kMillisecond)->UseRealTime();

// The take stored as a recording row of the encrypted report database, read back by its take.
struct StoredTake {
    QTemporaryDir dir;
    std::shared_ptr<parlavox::storage::Connection> db;
    StoredTake()
    {
        // The rows go in from parent to child: report, transcription, then recording, each naming
        // the id inserted before it. The connection is declared after dir, so it is released
        // before the directory is deleted.
        db = parlavox::storage::openDatabase(dir.filePath("parlavox.db"), QString(64, 'a'));
        db->execute("INSERT INTO reports (id) VALUES ('r')");
        db->execute("INSERT INTO transcriptions (id, report_id) VALUES ('take', 'r')");
        db->execute("INSERT INTO recordings (id, transcription_id, audio, format, sample_rate, "
                    "byte_size) VALUES ('rec', 'take', ?, 'wav', 16000, ?)",
                    {take(), take().size()});
    }
    QByteArray read() const
    {
        const auto result = db->query("SELECT audio FROM recordings WHERE transcription_id = ?", {"take"});
        // A take without a recording row gives an empty array instead of reading a missing first
        // row.
        return result.rows.isEmpty() ? QByteArray() : result.rows.first().first().toByteArray();
    }
};

StoredTake& storedTake()
{
    static StoredTake stored;
    return stored;
}

void BM_ReadRecordingFromDatabase(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(storedTake().read());
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_ReadRecordingFromDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times the database read and the file write together; BM_MaterialiseTake times the write with a
// loader that answers from memory.
void BM_MaterialiseTakeFromDatabase(benchmark::State& state)
{
    QTemporaryDir dir;
    TakeAudioCache cache(
        [](const QString&) -> QCoro::Task<std::optional<QByteArray>> {
            // The read runs on a pool thread, and the coroutine is suspended until the future
            // finishes, so the blocking query does not hold up the thread that awaits it.
            QFuture<QByteArray> reading = QtConcurrent::run([] { return storedTake().read(); });
            co_return co_await reading;
        },
        dir.filePath("playback"));
    for (auto _ : state) {
        state.PauseTiming();
        parlavox::testing::await(cache.evictTake("take"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(parlavox::testing::await(cache.materialise("take")));
    }
    state.SetBytesProcessed(state.iterations() * take().size());
}
BENCHMARK(BM_MaterialiseTakeFromDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Created before any benchmark runs, since awaiting a QFuture relies on Qt's event delivery to
    // resume the coroutine.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over, such as a mistyped
    // filter option, ends the program with 1 before the long runs start.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
