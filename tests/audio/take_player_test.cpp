/*
 * Checks how takes are laid on one time line, how TakePlayer moves through it, and that a real
 * player's sound reaches the sink. The TakePlayer tests use a real cache over in-memory recordings
 * and a fake output: a play request goes through the cache to the fake's source, seek and resume,
 * and the test sends position and completion signals back to move the state. A report must be
 * synced before its takes can play. Loads and length reads finish in later turns of the event
 * loop, so the tests wait for a state where it does not change at once.
 */
#include "app/audio/playback_timeline.h"
#include "app/audio/take_audio_cache.h"
#include "app/audio/take_player.h"
#include "app/audio/wav_audio_player.h"
#include "app/core/report.h"

#include "support/async.h"
#include "support/pipe_source.h"
#include "wav_fixtures.h"

#include <QAudioDevice>
#include <QCoroTimer>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

using namespace parlavox::audio;
using parlavox::core::Report;
using parlavox::core::TakeAudioState;
using parlavox::core::Transcription;
using parlavox::testing::await;
using parlavox::testing::waitUntil;
using std::chrono::microseconds;
using std::chrono::seconds;

namespace {

// Lengths are given in seconds and rounded, not truncated, to whole microseconds, so 0.9 becomes
// 900000 even if the product falls just below it. These are the stored lengths, which may differ
// from those in the files' headers.
std::shared_ptr<Report> reportWith(const QString& id,
                                   std::initializer_list<std::tuple<QString, double, TakeAudioState>> takes)
{
    auto report = Report::newReport(QStringLiteral("Report"));
    report->id = id;
    for (const auto& [takeId, secs, audio] : takes) {
        auto take = std::make_shared<Transcription>(QString(), QString(), microseconds(std::llround(secs * 1e6)),
                                                    QList<parlavox::core::LexiconCorrection>{}, std::nullopt,
                                                    std::nullopt, takeId, std::nullopt, false, audio);
        report->transcriptions.append(take);
    }
    return report;
}

// A WAV of `secs` seconds at 16 kHz mono.
QByteArray wavOf(double secs, qint16 value = 1000)
{
    // Each frame is one 16-bit sample: 0.5 s gives 8000 frames and 16000 bytes. The loop must fill
    // every byte, as the array starts uninitialised; the low byte goes first, so 1000 is written
    // as e8 03.
    const qint64 frames = qint64(secs * 16000);
    QByteArray samples(frames * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        samples[2 * i] = char(value & 0xff);
        samples[2 * i + 1] = char((value >> 8) & 0xff);
    }
    return buildWavHeader(1, samples.size(), 16000) + samples;
}

// A take needs both a length and possible audio to get an entry: b has no length and c no audio,
// so d starts at 10 s, right after a. An unknown audio state counts as possible audio.
TEST(PlaybackTimeline, LaysTakesWithAudioEndToEnd)
{
    const auto report = reportWith(QStringLiteral("r"),
                                   {{QStringLiteral("a"), 10, TakeAudioState::stored},
                                    {QStringLiteral("b"), 0, TakeAudioState::stored},
                                    {QStringLiteral("c"), 5, TakeAudioState::none},
                                    {QStringLiteral("d"), 8, TakeAudioState::unknown}});
    const PlaybackTimeline timeline = buildPlaybackTimeline(*report);
    ASSERT_EQ(timeline.entries().size(), 2);
    EXPECT_EQ(timeline.entries()[0], (PlaybackTimelineEntry{QStringLiteral("a"), seconds(0), seconds(10)}));
    EXPECT_EQ(timeline.entries()[1], (PlaybackTimelineEntry{QStringLiteral("d"), seconds(10), seconds(8)}));
    EXPECT_EQ(timeline.total(), seconds(18));

    struct Case {
        microseconds position;
        microseconds offset;
        QString take;
    };
    // A position on a border belongs to the later take, so 10 s is d at offset 0. Positions
    // outside the line are clamped: 25 s becomes the end at 18 s, which is d at offset 8 s, and -3
    // s becomes the start of a.
    const Case cases[] = {{seconds(10), seconds(0), QStringLiteral("d")},
                          {seconds(25), seconds(8), QStringLiteral("d")},
                          {seconds(-3), seconds(0), QStringLiteral("a")},
                          {seconds(9), seconds(9), QStringLiteral("a")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.count());
        const auto located = timeline.locate(c.position);
        ASSERT_TRUE(located.has_value());
        EXPECT_EQ(located->first, c.offset);
        EXPECT_EQ(located->second, c.take);
    }
    // The offset is clamped to the take's length before its start is added: 10 s + min(20 s, 8 s)
    // = 18 s. A take without an entry has no global position.
    EXPECT_EQ(timeline.globalPosition(QStringLiteral("d"), seconds(20)), seconds(18));
    EXPECT_FALSE(timeline.globalPosition(QStringLiteral("c"), seconds(1)).has_value());

    // The new length gives another timeline and leaves this one as it was, which the comparisons
    // below rely on. Lengthening a by 0.4 s moves d's start and the total by the same amount. A
    // zero length or an unknown id changes nothing.
    const PlaybackTimeline longer = timeline.withTakeDuration(QStringLiteral("a"), microseconds(10400000));
    EXPECT_EQ(longer.entries()[1].start, microseconds(10400000));
    EXPECT_EQ(longer.total(), microseconds(18400000));
    EXPECT_EQ(timeline.withTakeDuration(QStringLiteral("a"), seconds(0)), timeline);
    EXPECT_EQ(timeline.withTakeDuration(QStringLiteral("x"), seconds(3)), timeline);
    EXPECT_FALSE(PlaybackTimeline().locate(seconds(1)).has_value());
}

// A player that records calls and answers at once; the test sends its events.
class FakeAudioPlayer : public AudioPlayer {
public:
    // Calls are kept in order, so a test can check both what was asked of the player and what was
    // not. Changes of playback rate are left out of the list.
    QStringList calls;
    std::optional<QString> source;
    microseconds sought{0};
    // Makes resume() throw after it has noted its call, so a failure comes once the source is
    // already set.
    bool failResume = false;

    QCoro::Task<> setSource(QString path) override
    {
        calls << QStringLiteral("source");
        source = path;
        co_return;
    }
    QCoro::Task<> setPlaybackRate(double) override { co_return; }
    QCoro::Task<> seek(microseconds position) override
    {
        calls << QStringLiteral("seek %1").arg(position.count());
        sought = position;
        co_return;
    }
    QCoro::Task<> resume() override
    {
        calls << QStringLiteral("resume");
        if (failResume) throw std::runtime_error("device lost");
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        source.reset();
        co_return;
    }
    void dispose() override {}

    // These stand for the output's own progress: nothing moves the position or ends a take until a
    // test emits the signal.
    void reach(microseconds offset) { emit positionChanged(offset); }
    void complete() { emit completed(); }
};

class TakePlayerTest : public ::testing::Test {
protected:
    TakePlayerTest()
    {
        auto player = std::make_unique<FakeAudioPlayer>();
        // The raw pointer is taken before ownership moves into the TakePlayer, and is valid only
        // as long as takePlayer_ lives.
        player_ = player.get();
        takePlayer_ = std::make_unique<TakePlayer>(cache_, std::move(player));
    }
    // Nothing of the player may still run when the cache and the files go.
    ~TakePlayerTest() override
    {
        waitUntil([&] { return !takePlayer_->isRefreshingDurations() && !takePlayer_->state().isLoading; });
        await(takePlayer_->stop());
    }

    // Stored audio answered after a short wait, like the database.
    TakeAudioCache::RecordingAudioLoader loader()
    {
        return [this](const QString& takeId) -> QCoro::Task<std::optional<QByteArray>> {
            // The id is copied because the coroutine frame holds only a reference to the argument,
            // and the caller's string may be gone once the timer has fired.
            const QString id = takeId;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(10);
            co_await timer;
            if (!audio_.contains(id)) co_return std::nullopt;
            co_return audio_.value(id);
        };
    }

    // syncReport() returns while lengths are still being read from the files, so the total is
    // awaited as well. If the stored lengths already add up to expectedTotal_, this wait ends at
    // once and the reading may still be going on.
    void sync(const std::shared_ptr<Report>& report)
    {
        await(takePlayer_->syncReport(report));
        ASSERT_TRUE(waitUntil([&] { return takePlayer_->timeline().total() == expectedTotal_; }));
    }

    QTemporaryDir dir_;
    // Declared before cache_, whose loader reads it, so it is destroyed after the cache. The two
    // takes last 1.0 s and 0.5 s, which gives the expected total of 1500000 below.
    QHash<QString, QByteArray> audio_{{QStringLiteral("a"), wavOf(1.0)}, {QStringLiteral("b"), wavOf(0.5)}};
    microseconds expectedTotal_{1500000};
    TakeAudioCache cache_{loader(), dir_.filePath(QStringLiteral("playback"))};
    FakeAudioPlayer* player_ = nullptr;
    std::unique_ptr<TakePlayer> takePlayer_;
};

TEST_F(TakePlayerTest, ASingleTakeStopsAtItsEndAndPlaysAgainFromItsStart)
{
    // Stored lengths are wrong; the files' headers win and move the later start.
    sync(reportWith(
        QStringLiteral("r"),
        {{QStringLiteral("a"), 0.9, TakeAudioState::stored}, {QStringLiteral("b"), 0.5, TakeAudioState::stored}}));
    // With the stored 0.9 s, b would start at 900000; the header of a gives 1.0 s and moves it to
    // 1000000.
    EXPECT_EQ(takePlayer_->timeline().takeStart(QStringLiteral("b")), microseconds(1000000));

    await(takePlayer_->toggleTake(QStringLiteral("a")));
    EXPECT_TRUE(takePlayer_->state().isPlaying);
    EXPECT_EQ(takePlayer_->state().takeId, QStringLiteral("a"));
    player_->reach(microseconds(400000));
    EXPECT_EQ(takePlayer_->state().position, microseconds(400000));
    // This position is both the end of a and the start of b. A take started by toggleTake() must
    // pause there and still report a, at offset 1000000, rather than turn into b at offset 0.
    player_->reach(microseconds(1000000));
    ASSERT_TRUE(waitUntil([&] { return !takePlayer_->state().isPlaying; }));
    EXPECT_EQ(takePlayer_->state().position, microseconds(1000000));
    EXPECT_EQ(takePlayer_->state().takeOffset, microseconds(1000000));
    player_->complete(); // the player finishing its source after the pause changes nothing
    EXPECT_EQ(takePlayer_->state().takeId, QStringLiteral("a")) << "the next take does not start";
    EXPECT_FALSE(takePlayer_->state().isPlaying);

    player_->calls.clear();
    await(takePlayer_->toggleTake(QStringLiteral("a")));
    // No "source" call is expected: the file is still loaded, so playing again from the end takes
    // only a seek to 0 and a resume. The next toggle, while playing, pauses.
    EXPECT_EQ(player_->calls, (QStringList{QStringLiteral("seek 0"), QStringLiteral("resume")}));
    await(takePlayer_->toggleTake(QStringLiteral("a")));
    EXPECT_FALSE(takePlayer_->state().isPlaying);
}

TEST_F(TakePlayerTest, ContinuousPlaybackGoesOnToTheNextTakeAndSeeksByFraction)
{
    sync(reportWith(
        QStringLiteral("r"),
        {{QStringLiteral("a"), 1.0, TakeAudioState::stored}, {QStringLiteral("b"), 0.5, TakeAudioState::unknown}}));
    await(takePlayer_->playFrom(microseconds(0)));
    // playFrom() plays on through the report, so the end of a loads b through the cache, which
    // takes turns of the event loop. When b completes there is no next take, and playback stops
    // with the position at the total.
    player_->complete();
    ASSERT_TRUE(waitUntil([&] {
        const TakePlayerState state = takePlayer_->state();
        return state.takeId == QStringLiteral("b") && state.isPlaying && !state.isLoading;
    }));
    EXPECT_EQ(takePlayer_->state().position, microseconds(1000000));
    player_->complete();
    EXPECT_FALSE(takePlayer_->state().isPlaying);
    EXPECT_EQ(takePlayer_->state().position, microseconds(1500000));

    // Paused: seeking moves the state; only the loaded take is sought in the player.
    player_->calls.clear();
    // The fraction is clamped to 1, which is the end of a at 1000000 and therefore the start of b.
    // As b is the loaded take, the player gets "seek 0". The fraction -1 then becomes 0 and
    // selects a, which is not loaded, so only the state moves and no second seek is recorded.
    await(takePlayer_->seekFraction(QStringLiteral("a"), 1.5));
    EXPECT_EQ(takePlayer_->state().takeId, QStringLiteral("b"));
    EXPECT_EQ(takePlayer_->state().position, microseconds(1000000));
    await(takePlayer_->seekFraction(QStringLiteral("a"), -1));
    EXPECT_EQ(takePlayer_->state().takeId, QStringLiteral("a"));
    EXPECT_EQ(takePlayer_->state().position, microseconds(0));
    EXPECT_EQ(player_->calls, QStringList{QStringLiteral("seek 0")});
}

TEST_F(TakePlayerTest, ASecondPlayWhileTheFirstMaterialisesWins)
{
    sync(reportWith(
        QStringLiteral("r"),
        {{QStringLiteral("a"), 1.0, TakeAudioState::stored}, {QStringLiteral("b"), 0.5, TakeAudioState::stored}}));
    bool firstDone = false;
    // The lambda outlives its coroutine: the frame reads the captures through it.
    auto firstRun = [&]() -> QCoro::Task<> {
        auto playing = takePlayer_->toggleTake(QStringLiteral("a"));
        co_await playing;
        firstDone = true;
    };
    // The coroutine runs at once up to its first wait, so a is already loading when b is asked
    // for. When the load of a ends, it must notice that a newer request took over and leave the
    // player alone: a second "source" call would mean that it did not.
    auto first = firstRun();
    EXPECT_TRUE(takePlayer_->state().isLoading);
    await(takePlayer_->toggleTake(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(player_->calls.count(QStringLiteral("source")), 1) << player_->calls.join(',').toStdString();
    EXPECT_EQ(player_->source.value_or(QString()).section('/', -1), QStringLiteral("b.wav"));
    EXPECT_EQ(takePlayer_->state().takeId, QStringLiteral("b"));
    EXPECT_TRUE(takePlayer_->state().isPlaying);
}

TEST_F(TakePlayerTest, ErrorKeysForMissingAudioAndFailingPlayback)
{
    // The report still says that b has stored audio, but the loader finds none. The expected total
    // stays 1500000 because it is the sum of the stored lengths, 1.0 s and 0.5 s.
    audio_.remove(QStringLiteral("b"));
    expectedTotal_ = microseconds(1500000);
    sync(reportWith(
        QStringLiteral("r"),
        {{QStringLiteral("a"), 1.0, TakeAudioState::stored}, {QStringLiteral("b"), 0.5, TakeAudioState::stored}}));
    // An id that is not in the report and a take whose audio cannot be found give the same key.
    await(takePlayer_->toggleTake(QStringLiteral("zz")));
    EXPECT_EQ(takePlayer_->state().errorKey, kPlaybackNoAudioKey);
    await(takePlayer_->toggleTake(QStringLiteral("b")));
    EXPECT_EQ(takePlayer_->state().errorKey, kPlaybackNoAudioKey);
    EXPECT_FALSE(takePlayer_->state().isPlaying);
    player_->failResume = true;
    await(takePlayer_->toggleTake(QStringLiteral("a")));
    EXPECT_EQ(takePlayer_->state().errorKey, kPlaybackFailedKey);
    player_->failResume = false;
    await(takePlayer_->toggleTake(QStringLiteral("a")));
    EXPECT_FALSE(takePlayer_->state().errorKey.has_value()) << "the next change clears the key";
    // Both loads are of a: one before the failing resume and one after it. The request for b ended
    // before the player was given a source.
    EXPECT_EQ(player_->calls.count(QStringLiteral("source")), 2) << "a failed load is loaded again";

    // A take without audio gets no entry, so the timeline is empty and its total is 0. Playing
    // from the start then finds no take and gives the no-audio key.
    expectedTotal_ = microseconds(0);
    sync(reportWith(QStringLiteral("empty"), {{QStringLiteral("n"), 2.0, TakeAudioState::none}}));
    await(takePlayer_->playFrom(microseconds(0)));
    EXPECT_EQ(takePlayer_->state().errorKey, kPlaybackNoAudioKey);
}

// A player that goes while it reads its takes' lengths (the window closing) is never
// touched again: its memory, overwritten, stays as it was left.
TEST_F(TakePlayerTest, APlayerGoneWhileReadingItsTakesLengthsIsNotTouchedAgain)
{
    // The player is built in a plain buffer so that its memory can still be read after its
    // destructor has run. The buffer needs the type's alignment for the placement new, and the
    // destructor must be called by hand.
    alignas(TakePlayer) std::array<unsigned char, sizeof(TakePlayer)> memory{};
    auto* gone = new (memory.data()) TakePlayer(cache_, std::make_unique<FakeAudioPlayer>());
    await(gone->syncReport(reportWith(
        QStringLiteral("r"),
        {{QStringLiteral("a"), 1.0, TakeAudioState::stored}, {QStringLiteral("b"), 0.5, TakeAudioState::stored}})));
    // Without a read under way here, the rest of the test would prove nothing.
    ASSERT_TRUE(gone->isRefreshingDurations());
    gone->~TakePlayer();
    memory.fill(0x5a);

    // The reads it waited for finish, and the cache goes on serving others.
    EXPECT_EQ(await(cache_.durationOf(QStringLiteral("a"))), std::optional<microseconds>(microseconds(1000000)));
    EXPECT_EQ(await(cache_.durationOf(QStringLiteral("b"))), std::optional<microseconds>(microseconds(500000)));
    EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](unsigned char byte) { return byte == 0x5a; }));
}

// The real output: Qt Multimedia plays the take into PulseAudio; the default sink's monitor
// hears it.
TEST(WavAudioPlayerOverPulseAudio, PlaysTheTakeIntoTheSink)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    ASSERT_FALSE(output.isNull()) << "run under scripts/with-services.sh";
    QTemporaryDir dir;
    const QString take = dir.filePath(QStringLiteral("take.wav"));
    {
        QFile file(take);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1.5 s at 16 kHz is 24000 samples at level 12000. The last check asks for an unbroken run
        // of more than 23500, which leaves about 31 ms for the ramps.
        file.write(wavOf(1.5, 12000));
    }
    QProcess monitor;
    monitor.start(QStringLiteral("parec"),
                  {QStringLiteral("--device=") + QString::fromUtf8(output.id()) + QStringLiteral(".monitor"),
                   QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                   QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(monitor.waitForStarted());
    QByteArray heard;
    QObject::connect(&monitor, &QProcess::readyReadStandardOutput, [&] { heard += monitor.readAllStandardOutput(); });
    // 3200 bytes are 0.1 s of sound. Playing starts only once the monitor delivers data, or the
    // start of the take could go unheard.
    ASSERT_TRUE(waitUntil([&] { return heard.size() > 3200; }));

    // The take's samples in what the sink played: how many are at the take's level, their
    // longest run, and the samples heard since the last of them.
    struct Heard {
        qsizetype atLevel = 0;
        qsizetype longest = 0;
        qsizetype sinceLevel = 0;
    };
    auto measure = [&] {
        const auto* samples = reinterpret_cast<const qint16*>(heard.constData());
        Heard found;
        qsizetype run = 0;
        // Halving the size drops a last odd byte, as a read from the pipe may end in the middle of
        // a sample.
        for (qsizetype i = 0; i < heard.size() / 2; ++i) {
            // The level may be off by 200 either way, so small changes made by the output do not
            // break a run.
            const bool atLevel = std::abs(samples[i] - 12000) <= 200;
            run = atLevel ? run + 1 : 0;
            found.atLevel += atLevel ? 1 : 0;
            found.longest = std::max(found.longest, run);
            found.sinceLevel = atLevel ? 0 : found.sinceLevel + 1;
        }
        return found;
    };

    WavAudioPlayer player;
    bool completed = false;
    QObject::connect(&player, &AudioPlayer::completed, [&] { completed = true; });
    await(player.setSource(take));
    await(player.resume());
    ASSERT_TRUE(waitUntil([&] { return completed; }, 15000));
    // The sink may still hold the take's end when the player completes: the monitor listens
    // until it has played all of it, that is, until a quarter second of silence follows the
    // take's level.
    Heard played;
    // sinceLevel also grows in the silence before the take, so a run at the level must have been
    // found before 4000 quiet samples count as the end.
    EXPECT_TRUE(waitUntil([&] {
        played = measure();
        return played.longest > 0 && played.sinceLevel >= 4000;
    }));
    // The recorder does not end by itself, so it is killed, then waited for before its QProcess is
    // destroyed.
    monitor.kill();
    monitor.waitForFinished();

    // The take's constant level, held for its whole 1.5 s (but the sink's ramps at its ends),
    // is in what the sink played, without a gap and with its end.
    EXPECT_GT(played.longest, 23500) << "longest run: " << played.longest << " of " << played.atLevel
                                     << " samples at the level";
}

} // namespace
