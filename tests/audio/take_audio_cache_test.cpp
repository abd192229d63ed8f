#include "app/audio/take_audio_cache.h"

#include "app/audio/audio_cache_directory.h"
#include "support/log_capture.h"
#include "support/async.h"
#include "support/sized_tmpfs.h"
#include "wav_fixtures.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace parlavox::audio;
using namespace parlavox::audio::fixtures;
using parlavox::testing::await;
using parlavox::testing::LogCapture;

namespace {

int unixMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Stored recordings in memory, answered after a turn of the event loop like a database.
struct FakeRecordings {
    QHash<QString, QByteArray> audio;
    QHash<QString, int> reads;

    TakeAudioCache::RecordingAudioLoader loader()
    {
        return [this](const QString& takeId) -> QCoro::Task<std::optional<QByteArray>> {
            const QString id = takeId;
            ++reads[id];
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
            if (!audio.contains(id)) co_return std::nullopt;
            co_return audio.value(id);
        };
    }
};

class TakeAudioCacheTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.filePath("playback"); }
    QString fileOf(const QString& id) const { return folder() + "/" + id + ".wav"; }
    // A playback file left by an earlier run.
    void leaveFile(const QString& id, qint64 size)
    {
        QDir().mkpath(folder());
        writeFile(fileOf(id), QByteArray(size, 'x'));
    }

    QTemporaryDir dir_;
    FakeRecordings recordings_;
};

} // namespace

TEST_F(TakeAudioCacheTest, MaterialisesStoredBytesPrivatelyAndOnlyOnce)
{
    TakeAudioCache cache(recordings_.loader(), folder());
    const QByteArray wav = canonicalWav(QByteArray(3200, '\x10'));
    recordings_.audio["take-1"] = wav;

    // Two requests at once: one database read, the second gets the first one's file.
    std::optional<QString> first, second;
    auto a = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> materialising = cache.materialise("take-1");
        first = co_await materialising;
    };
    auto b = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> materialising = cache.materialise("take-1");
        second = co_await materialising;
    };
    auto ta = a();
    auto tb = b();
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, fileOf("take-1"));
    EXPECT_EQ(*second, fileOf("take-1"));
    EXPECT_EQ(recordings_.reads["take-1"], 1);
    EXPECT_EQ(readFile(fileOf("take-1")), wav);
    EXPECT_EQ(unixMode(fileOf("take-1")), 0600);
    EXPECT_EQ(unixMode(folder()), 0700);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"take-1.wav"});

    // Later calls use the file, even in a new cache (a later run).
    TakeAudioCache later(recordings_.loader(), folder());
    EXPECT_EQ(await(later.materialise("take-1")), fileOf("take-1"));
    EXPECT_EQ(recordings_.reads["take-1"], 1);
}

TEST_F(TakeAudioCacheTest, TakesWithoutUsableAudio)
{
    TakeAudioCache cache(recordings_.loader(), folder());
    recordings_.audio["empty"] = QByteArray();
    LogCapture log;

    EXPECT_EQ(await(cache.materialise("none")), std::nullopt);
    EXPECT_EQ(await(cache.materialise("empty")), std::nullopt);
    // Nothing is remembered for a take without audio: each request asks again.
    EXPECT_EQ(await(cache.durationOf("none")), std::nullopt);
    EXPECT_TRUE(await(cache.peaksOf("none")).isEmpty());
    EXPECT_EQ(recordings_.reads["none"], 3);
    EXPECT_TRUE(log.lines().isEmpty());

    // An id that would name another path is refused before anything is read.
    EXPECT_EQ(await(cache.materialise("../escape")), std::nullopt);
    EXPECT_EQ(recordings_.reads["../escape"], 0);
    EXPECT_TRUE(log.contains("Could not materialise audio for take ../escape: "));

    // A file truncated to nothing (an old crash) is written again from the database.
    leaveFile("crashed", 0);
    recordings_.audio["crashed"] = canonicalWav(QByteArray(10, '\0'));
    EXPECT_EQ(await(cache.materialise("crashed")), fileOf("crashed"));
    EXPECT_EQ(readFile(fileOf("crashed")), recordings_.audio["crashed"]);
}

TEST_F(TakeAudioCacheTest, EvictsOldestFilesAboveTheBudget)
{
    // Sizes in bytes against a budget of 524 stand for the real 500 MiB budget.
    struct Step {
        enum Kind { present, stored } kind;
        const char* id;
        qint64 size;
    };
    struct Case {
        const char* why;
        std::vector<Step> steps;
        QStringList remaining;
    };
    const Case cases[] = {
        {"present files count; writing a third deletes only the oldest",
         {{Step::present, "a", 300}, {Step::present, "b", 250}, {Step::stored, "c", 100}},
         {"b.wav", "c.wav"}},
        {"a second use makes a take the newest",
         {{Step::present, "a", 300}, {Step::present, "b", 250}, {Step::present, "a", 300}, {Step::stored, "c", 100}},
         {"a.wav", "c.wav"}},
        {"at the budget nothing is evicted", {{Step::stored, "a", 300}, {Step::stored, "b", 224}}, {"a.wav", "b.wav"}},
        {"one take above the budget stays alone",
         {{Step::stored, "a", 300}, {Step::stored, "b", 200}, {Step::stored, "huge", 600}},
         {"huge.wav"}},
        {"found files are not evicted when found",
         {{Step::present, "a", 400}, {Step::present, "b", 400}},
         {"a.wav", "b.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir dir;
        const QString folder = dir.filePath("playback");
        FakeRecordings recordings;
        TakeAudioCache cache(recordings.loader(), folder, 524);
        for (const auto& step : c.steps) {
            if (step.kind == Step::present && !QFileInfo::exists(folder + "/" + step.id + ".wav")) {
                QDir().mkpath(folder);
                writeFile(folder + "/" + step.id + ".wav", QByteArray(step.size, 'x'));
            }
            if (step.kind == Step::stored) recordings.audio[step.id] = QByteArray(step.size, 's');
            EXPECT_TRUE(await(cache.materialise(step.id)).has_value());
        }
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(files, c.remaining);
    }
}

TEST_F(TakeAudioCacheTest, RemembersDurationsAndPeaksUntilEvicted)
{
    TakeAudioCache cache(recordings_.loader(), folder(), 100'000);
    // One second at 16 kHz: first half at amplitude 8192, second half at 16384.
    QByteArray samples;
    for (int i = 0; i < 16000; ++i) samples += le16(quint16(qint16(i < 8000 ? 8192 : 16384)));
    recordings_.audio["take"] = canonicalWav(samples);

    EXPECT_EQ(await(cache.durationOf("take")), Microseconds{1'000'000});
    const QList<double> peaks = await(cache.peaksOf("take"));
    ASSERT_EQ(peaks.size(), 2000);
    EXPECT_DOUBLE_EQ(peaks.first(), 0.5);
    EXPECT_DOUBLE_EQ(peaks.last(), 1.0);

    // Remembered: the file may go, the answers stay.
    ASSERT_TRUE(QFile::remove(fileOf("take")));
    EXPECT_EQ(await(cache.durationOf("take")), Microseconds{1'000'000});
    EXPECT_EQ(await(cache.peaksOf("take")), peaks);
    EXPECT_EQ(recordings_.reads["take"], 1);

    // Evicting a take forgets it: the next request reads the database again.
    await(cache.materialise("take"));
    EXPECT_EQ(recordings_.reads["take"], 2);
    await(cache.evictTake("take"));
    EXPECT_FALSE(QFileInfo::exists(fileOf("take")));
    EXPECT_EQ(await(cache.durationOf("take")), Microseconds{1'000'000});
    EXPECT_EQ(recordings_.reads["take"], 3);

    // An eviction by the budget forgets the evicted take's duration too.
    recordings_.audio["big"] = QByteArray(100'000, 'b');
    await(cache.materialise("big"));
    EXPECT_FALSE(QFileInfo::exists(fileOf("take")));
    EXPECT_EQ(await(cache.durationOf("take")), Microseconds{1'000'000});
    EXPECT_EQ(recordings_.reads["take"], 4);
}

TEST_F(TakeAudioCacheTest, DeletesFilesAndClearsOnlyThePlaybackFolder)
{
    TakeAudioCache cache(recordings_.loader(), folder());
    EXPECT_FALSE(await(cache.deletePlaybackFile("x"))); // no folder to list

    leaveFile("x", 10);
    leaveFile("x.wav.other", 10);
    EXPECT_TRUE(await(cache.deletePlaybackFile("absent")));
    EXPECT_TRUE(await(cache.deletePlaybackFile("x")));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"x.wav.other.wav"});

    const QString recording = dir_.filePath("recording_1.wav");
    writeFile(recording, "RIFF");
    await(cache.clear());
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(QFileInfo::exists(recording));
}

TEST_F(TakeAudioCacheTest, UsesThePrivateAudioCacheFolderByDefault)
{
    TakeAudioCache cache(recordings_.loader());
    recordings_.audio["t"] = canonicalWav(QByteArray(4, '\0'));
    const std::optional<QString> file = await(cache.materialise("t"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(QFileInfo(*file).absolutePath(), QDir(audioCacheDirectoryPath() + "/playback").absolutePath());
    EXPECT_EQ(unixMode(audioCacheDirectoryPath()), 0700);
    EXPECT_EQ(unixMode(audioCacheDirectoryPath() + "/playback"), 0700);

    bool stopped = false;
    auto stop = [&]() -> QCoro::Task<> {
        stopped = true;
        co_return;
    };
    await(releasePlaybackCache(cache, stop));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(QFileInfo::exists(*file));
    EXPECT_TRUE(QFileInfo::exists(audioCacheDirectoryPath()));
    EXPECT_TRUE(clearAudioCache());
    EXPECT_FALSE(QFileInfo::exists(audioCacheDirectoryPath()));
}

// At close the cache is released: a take asked afterwards, or whose stored audio was still
// being read, reads nothing more and brings no plaintext copy back into the cleared folder.
TEST_F(TakeAudioCacheTest, OnceReleasedNothingIsReadOrWrittenAgain)
{
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay ? "read under way at the release" : "asked after the release");
        TakeAudioCache cache(recordings_.loader(), folder());
        recordings_.audio["t"] = canonicalWav(QByteArray(3200, '\x10'));
        recordings_.reads.clear();
        std::optional<std::optional<QString>> early;
        auto ask = [&]() -> QCoro::Task<> {
            QCoro::Task<std::optional<QString>> materialising = cache.materialise("t");
            early = co_await materialising;
        };
        std::optional<QCoro::Task<>> asking;
        if (underWay) asking.emplace(ask());

        await(releasePlaybackCache(cache, nullptr));
        if (underWay) {
            ASSERT_TRUE(parlavox::testing::waitUntil([&] { return early.has_value(); }));
            EXPECT_EQ(*early, std::nullopt);
        }
        EXPECT_EQ(await(cache.materialise("t")), std::nullopt);
        EXPECT_TRUE(await(cache.peaksOf("t")).isEmpty());
        EXPECT_EQ(await(cache.durationOf("t")), std::nullopt);
        EXPECT_EQ(recordings_.reads["t"], underWay ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(folder()));
    }
}

// A page going away while a waveform is being computed destroys the cache under a request.
TEST_F(TakeAudioCacheTest, RequestsOutlivingTheCacheAnswerNothing)
{
    auto cache = std::make_unique<TakeAudioCache>(recordings_.loader(), folder());
    recordings_.audio["t"] = canonicalWav(QByteArray(3200, '\x10'));

    std::optional<std::optional<Microseconds>> duration;
    std::optional<QList<double>> peaks;
    auto measure = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<Microseconds>> measuring = cache->durationOf("t");
        duration = co_await measuring;
    };
    auto compute = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<double>> computing = cache->peaksOf("t");
        peaks = co_await computing;
    };
    auto measuring = measure();
    auto computing = compute();
    cache.reset(); // both wait on the stored audio

    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return duration && peaks; }));
    EXPECT_EQ(*duration, std::nullopt);
    EXPECT_TRUE(peaks->isEmpty());
}

TEST_F(TakeAudioCacheTest, OnAFullFileSystemTheOtherPlaybackFilesMakeWayOrTheTakeSaysWhy)
{
    // 4 MiB of RAM file system; each take's playback file is 1.5 MiB.
    parlavox::testing::SizedTmpfs small(4 * 1024 * 1024);
    ASSERT_TRUE(small.isMounted()) << "mounting a tmpfs needs root: " << small.error().toStdString();
    const QString playback = small.path() + "/playback";
    TakeAudioCache cache(recordings_.loader(), playback);
    for (const char* id : {"a", "b", "c"}) recordings_.audio[id] = canonicalWav(QByteArray(1536 * 1024, '\x11'));
    recordings_.audio["huge"] = canonicalWav(QByteArray(5 * 1024 * 1024, '\x22'));

    ASSERT_TRUE(await(cache.materialise("a")).has_value());
    ASSERT_TRUE(await(cache.materialise("b")).has_value());
    // No room for a third: the two others go, under the budget or not, and it plays.
    const std::optional<QString> third = await(cache.materialise("c"));
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(QFileInfo(*third).size(), recordings_.audio["c"].size());
    EXPECT_FALSE(cache.lackedRoomFor("c"));
    EXPECT_FALSE(QFileInfo::exists(playback + "/a.wav"));
    EXPECT_FALSE(QFileInfo::exists(playback + "/b.wav"));

    // Larger than the whole file system: none, and the reason is known; nothing half-written.
    EXPECT_EQ(await(cache.materialise("huge")), std::nullopt);
    EXPECT_TRUE(cache.lackedRoomFor("huge"));
    EXPECT_EQ(QDir(playback).entryList(QDir::Files), QStringList{}) << "c made way, no partial file stays";
    // Once there is room again, the take plays.
    recordings_.audio["huge"] = canonicalWav(QByteArray(1024, '\x22'));
    EXPECT_TRUE(await(cache.materialise("huge")).has_value());
    EXPECT_FALSE(cache.lackedRoomFor("huge"));
}
