/*
 * Checks RecorderSession from start to stop, discard and dispose, first over a recorder driven by
 * the test and then over a PulseAudio source fed with synthesized speech. In both groups a take
 * starts in file or stream mode, its samples end up in a WAV file in the audio cache, and its
 * readings become meter levels. The tests compare what was sent with the published chunks, the
 * file's bytes and its header. Later tests put the audio folder on a small RAM file system, to
 * reach the paths where a take cannot start or has to end early. The last test proves the watcher
 * that one of them relies on.
 */
#include "app/audio/recorder_session.h"

#include "app/audio/audio_cache_directory.h"
#include "app/audio/input_level.h"
#include "app/audio/microphone_error.h"
#include "app/audio/microphone_test_controller.h"
#include "app/audio/wav_format.h"
#include "app/audio/wav_stream_writer.h"
#include "fake_microphone_recorder.h"
#include "support/async.h"
#include "support/emitter_deletion_watch.h"
#include "support/pipe_source.h"
#include "support/sized_tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace parlavox::audio;
using parlavox::testing::await;
using parlavox::testing::FakeMicrophoneRecorder;
using parlavox::testing::waitUntil;

namespace {

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the little-endian data size at bytes 40 to 43 of the header: 40 1F 00 00 gives 0x1F40, or
// 8000. The caller must pass at least 44 bytes, as the length is not checked here.
quint32 dataSizeField(const QByteArray& wav)
{
    const auto* p = reinterpret_cast<const uchar*>(wav.constData()) + 40;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

class RecorderSessionTest : public ::testing::Test {
protected:
    // Also called directly by a test that needs a fresh session for every case. The session owns
    // the recorder, so fake_ is valid as long as session_ is, and the assignment below destroys
    // the earlier session with its recorder.
    void SetUp() override
    {
        auto recorder = std::make_unique<FakeMicrophoneRecorder>();
        fake_ = recorder.get();
        session_ = std::make_unique<RecorderSession>(std::move(recorder));
    }
    void TearDown() override
    {
        // Destroys the session, and with it the recorder and any open writer, before the folder is
        // emptied.
        session_.reset();
        clearAudioCache();
    }

    // Without livePreview the take runs in file mode, where the recorder writes the file; with it
    // the session receives chunks and the file is filled from them.
    void startTake(bool livePreview = false)
    {
        await(session_->start(std::nullopt, livePreview));
        ASSERT_EQ(session_->state(), RecorderState::recording);
    }

    FakeMicrophoneRecorder* fake_ = nullptr;
    std::unique_ptr<RecorderSession> session_;
};

TEST_F(RecorderSessionTest, LevelsAreCalibratedAgainstTheFirstFiveReadings)
{
    startTake();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Readings that are not numbers, or beyond 200 dB, never count toward the five.
    for (double reading : {-inf, nan, -250.0, -75.0, -74.0, inf, -76.0, -75.0, -75.0}) fake_->emitAmplitude(reading);
    // Five of the nine readings count: -75, -74, -76, -75 and -75. They add up to -375, a mean of
    // -75, and the floor is held as the positive distance below full scale.
    EXPECT_DOUBLE_EQ(session_->levelFloor(), 75.0);
    EXPECT_TRUE(session_->levels().isEmpty()) << "nothing is shown while calibrating";

    struct Case {
        double dbfs;
        double level;
    };
    // With a floor of 75 the level is 1 + dbfs / 75, so -37.5 gives 0.5. -80 would fall below 0
    // and 3 above 1, and both are held at the ends.
    const Case cases[] = {{-75.0, 0.0}, {-80.0, 0.0}, {-37.5, 0.5}, {0.0, 1.0}, {3.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbfs);
        fake_->emitAmplitude(c.dbfs);
        ASSERT_FALSE(session_->levels().isEmpty());
        EXPECT_DOUBLE_EQ(session_->levels().last(), c.level);
    }
    const auto shown = session_->levels().size();
    fake_->emitAmplitude(nan);
    fake_->emitAmplitude(-inf);
    EXPECT_EQ(session_->levels().size(), shown) << "non-finite readings are dropped after calibration too";
    for (double level : session_->levels()) EXPECT_TRUE(std::isfinite(level));
}

TEST_F(RecorderSessionTest, ARoomLouderThanTheMeterFloorKeepsTheMicrophoneTestScale)
{
    // Speech from the first reading on, or a loud room: the floor stays at -60 dBFS, the scale
    // of the microphone test, instead of flattening the take's meter.
    for (const double room : {-45.0, -20.0, 0.0}) {
        SCOPED_TRACE(room);
        startTake();
        for (int i = 0; i < RecorderSession::kCalibrationReadings; ++i) fake_->emitAmplitude(room);
        // -45, -20 and 0 are all louder than -60, so a floor taken from the readings would be
        // smaller than 60 and squeeze the scale; for a room at 0 it would leave no range at all.
        EXPECT_DOUBLE_EQ(session_->levelFloor(), kMeterFloorDb);
        for (const double dbfs : {-60.0, -30.0, -15.0, 0.0}) fake_->emitAmplitude(dbfs);
        // On the 60 dB scale -15 gives 1 - 15 / 60 = 0.75. The list holds four entries because the
        // calibration readings before them are not shown.
        EXPECT_EQ(session_->levels(), (QList<double>{0.0, 0.5, 0.75, 1.0}));
        for (const double dbfs : {-60.0, -30.0, -15.0, 0.0})
            EXPECT_DOUBLE_EQ(MicrophoneTestController::levelOf(dbfs), inputLevel(dbfs, session_->levelFloor()));
        // Ends the take so that the next room starts from idle and calibrates afresh.
        await(session_->discard());
    }
}

TEST_F(RecorderSessionTest, KeepsTheLastFourHundredLevelsAndIgnoresReadingsWhilePaused)
{
    startTake();
    // 27 s at one reading per 66 ms.
    for (int i = 0; i < 409; ++i) fake_->emitAmplitude(i < 5 ? -60.0 : -30.0);
    // The first five readings set the floor at 60 and are not shown. The other 404 become levels
    // of 0.5, and the oldest are dropped to stay within kMaxLevels.
    EXPECT_EQ(session_->levels().size(), RecorderSession::kMaxLevels);

    await(session_->pause());
    EXPECT_EQ(session_->state(), RecorderState::paused);
    EXPECT_TRUE(fake_->paused);
    // The fake emits amplitudes even while paused, so the session itself has to ignore this one.
    // Had it been taken, the last level would be 1.0 instead of 0.5.
    fake_->emitAmplitude(0.0);
    EXPECT_DOUBLE_EQ(session_->levels().last(), 0.5);
    await(session_->resume());
    fake_->emitAmplitude(0.0);
    EXPECT_DOUBLE_EQ(session_->levels().last(), 1.0);
}

TEST_F(RecorderSessionTest, StartFailuresLeaveNothingBehind)
{
    struct Case {
        const char* why;
        bool permission;
        std::optional<QString> listingError;
        bool noDevices;
        std::optional<QString> startError;
        MicrophoneFailure failure;
        int starts;
    };
    // The last column tells how far the start got: the first three rows fail before the recorder
    // is asked to start, while the fourth counts 1 because the fake counts the attempt before it
    // throws.
    const Case cases[] = {
        {"permission refused", false, {}, false, {}, MicrophoneFailure::permissionDenied, 0},
        {"devices cannot be listed", true, QStringLiteral("server gone"), false, {}, MicrophoneFailure::unavailable, 0},
        {"no input device", true, {}, true, {}, MicrophoneFailure::noDevice, 0},
        {"the recorder refuses to start", true, {}, false, QStringLiteral("busy"), MicrophoneFailure::unavailable, 1},
    };
    for (bool live : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (live ? " (stream)" : " (file)"));
            // Gives each case a new session and recorder, so neither the settings nor the
            // leftovers of the previous case can affect it.
            SetUp();
            fake_->permission = c.permission;
            fake_->listingError = c.listingError;
            if (c.noDevices) fake_->devices.clear();
            fake_->startError = c.startError;
            try {
                await(session_->start(std::nullopt, live));
                // Reached when start() returns without throwing; without this line such a case
                // could slip through the catch block unnoticed.
                ADD_FAILURE() << "start succeeded";
            } catch (const MicrophoneError& error) {
                EXPECT_EQ(error.failure(), c.failure);
                EXPECT_EQ(error.errorKey(), QStringLiteral("errorMicrophone_") + microphoneFailureName(c.failure));
                if (c.listingError) {
                    EXPECT_EQ(error.cause(), c.listingError);
                }
            }
            EXPECT_EQ(fake_->starts, c.starts);
            EXPECT_EQ(session_->state(), RecorderState::idle);
            EXPECT_FALSE(session_->currentPath().has_value());
            EXPECT_FALSE(fake_->amplitudeRunning);
            EXPECT_TRUE(session_->levels().isEmpty());
            EXPECT_FALSE(session_->isStarting());
            // Looks at the whole cache folder, not just at a known path, because a failed start no
            // longer reports a path to look for.
            EXPECT_EQ(QDir(audioCacheDirectoryPath()).entryList(QDir::Files), QStringList())
                << "a take that did not start leaves no file to be offered later";
        }
    }
}

TEST_F(RecorderSessionTest, UsesAStoredDeviceOnlyWhenItIsListed)
{
    // An id missing from the recorder's list does not fail the start: the take runs with no device
    // named in the config.
    await(session_->start(InputDevice{QStringLiteral("gone"), QStringLiteral("Old mic")}, false));
    EXPECT_FALSE(fake_->lastConfig->device.has_value());
    await(session_->discard());
    // The same call with a listed id passes the device on, and asking for the live preview selects
    // the PCM stream encoder.
    await(session_->start(InputDevice{QStringLiteral("usb-mic"), QStringLiteral("USB microphone")}, true));
    ASSERT_TRUE(fake_->lastConfig->device.has_value());
    EXPECT_EQ(fake_->lastConfig->device->id, QStringLiteral("usb-mic"));
    EXPECT_EQ(fake_->lastConfig->encoder, RecordingConfig::Encoder::pcm16Stream);
    EXPECT_EQ(fake_->lastConfig->sampleRate, 16000);
    EXPECT_EQ(fake_->lastConfig->channels, 1);
}

TEST_F(RecorderSessionTest, ASecondStartWhileTheFirstIsPendingStartsNothing)
{
    // Holds the first start inside the device listing, the window in which a second start can
    // arrive.
    fake_->holdListing = true;
    bool firstDone = false;
    // The lambda outlives its coroutine: the frame reads the captures through it.
    auto firstRun = [&]() -> QCoro::Task<> {
        auto starting = session_->start(std::nullopt, false);
        co_await starting;
        firstDone = true;
    };
    // The task has to stay alive in this variable while the start is pending; it runs up to the
    // held listing.
    auto first = firstRun();
    ASSERT_TRUE(waitUntil([&] { return fake_->listings == 1; }));
    EXPECT_TRUE(session_->isStarting());
    // Asks for stream mode while the first start asked for file mode, so the encoder checked at
    // the end shows which of the two took effect. It returns without an error and without waiting
    // for the first.
    await(session_->start(std::nullopt, true));
    EXPECT_EQ(fake_->listings, 1) << "the second start asked nothing of the recorder";
    fake_->holdListing = false;
    // Wakes the held listing; clearing the flag above only keeps later listings from waiting.
    fake_->release();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(fake_->starts, 1);
    EXPECT_EQ(session_->state(), RecorderState::recording);
    EXPECT_EQ(fake_->lastConfig->encoder, RecordingConfig::Encoder::wavFile) << "the first start's take is kept";
    EXPECT_EQ(fake_->filePath, session_->currentPath());
}

TEST_F(RecorderSessionTest, StreamModeFileHoldsExactlyTheBytesReceivedAcrossPauseAndResume)
{
    startTake(true);
    QByteArray published;
    // Connected after the start without losing anything, since the fake sends chunks only when the
    // test calls emitChunk().
    QObject::connect(session_.get(), &RecorderSession::pcmChunk, [&](const QByteArray& chunk) { published += chunk; });
    const QString path = *session_->currentPath();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("recording_")));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(audioCacheDirectoryPath()).absoluteFilePath());

    QByteArray sent;
    auto send = [&](QByteArray chunk) {
        sent += chunk;
        fake_->emitChunk(chunk);
    };
    send(QByteArray("\x01\x02\x03", 3)); // an odd chunk: the next one carries on
    // Another odd size: 3 + 3201 = 3204 bytes, so the samples line up again only if the odd byte
    // of the first chunk was kept.
    send(QByteArray(3201, '\x11'));
    await(session_->pause());
    // Sent past the helper so that it is not added to the expected bytes. The fake drops it
    // because pause() reached it.
    fake_->emitChunk(QByteArray(640, '\x7f')); // nothing arrives while paused
    await(session_->resume());
    // An empty chunk must neither add bytes nor end the stream.
    send(QByteArray());
    send(QByteArray(1600, '\x22'));

    const auto take = await(session_->stop());
    ASSERT_TRUE(take.has_value());
    EXPECT_EQ(take->path, path);
    EXPECT_EQ(session_->state(), RecorderState::idle);
    EXPECT_FALSE(session_->currentPath().has_value());
    EXPECT_EQ(published, sent);
    const QByteArray wav = readFile(path);
    // 3 + 3201 + 0 + 1600 = 4804 bytes, with the paused 640 left out. The header has to carry that
    // size once stop() has finished.
    EXPECT_EQ(dataSizeField(wav), quint32(sent.size()));
    EXPECT_EQ(wav.mid(kCanonicalWavHeaderSize), sent);
    const WavInfo info = parseWavHeader(wav);
    EXPECT_EQ(info.sampleRate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bitsPerSample, 16);

    // After a stop there is no take left to delete, so this resets the clock and cancels the
    // recorder, but must not touch the finished file.
    await(session_->discard());
    EXPECT_TRUE(QFileInfo::exists(path)) << "the take's file stays for the queue";
    EXPECT_EQ(session_->elapsed(), std::chrono::milliseconds{0});
    EXPECT_EQ(fake_->cancels, 1);
}

TEST_F(RecorderSessionTest, BackToIdleTheTakeIsAlreadyLetGo)
{
    // Whoever follows the state (the new-report chord, the rail's button) sees no take held
    // once it reads idle, after a stop as after a discard.
    QList<bool> heldWhenIdle;
    QObject::connect(session_.get(), &RecorderSession::stateChanged, [&] {
        if (session_->state() == RecorderState::idle) heldWhenIdle << session_->currentPath().has_value();
    });
    startTake();
    await(session_->stop());
    startTake();
    await(session_->discard());
    // Two entries also mean that idle is announced once per take. The path is read inside the
    // signal handler, so the session has to clear it before it reports the new state.
    EXPECT_EQ(heldWhenIdle, (QList<bool>{false, false}));
}

TEST_F(RecorderSessionTest, StopWithoutATakeAndDisposeKeepingQueuedTakes)
{
    // With nothing recording, stop() returns an empty result and does not throw.
    EXPECT_FALSE(await(session_->stop()).has_value());

    startTake();
    fake_->emitChunk(QByteArray(320, '\x05'));
    const auto queued = await(session_->stop());
    ASSERT_TRUE(queued.has_value());
    await(session_->discard());
    startTake();
    const QString abandoned = *session_->currentPath();
    // A file the session did not create, placed in the same folder to show that dispose() clears
    // the folder and not just its own take.
    QFile other(QFileInfo(abandoned).absolutePath() + QStringLiteral("/import_1.wav"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // The argument lists the paths to keep. The take still recording is not among them, so it goes
    // along with the import.
    await(session_->dispose({queued->path}));
    EXPECT_TRUE(QFileInfo::exists(queued->path)) << "a take still queued survives the close";
    EXPECT_FALSE(QFileInfo::exists(abandoned))
        << abandoned.toStdString() << " kept " << queued->path.toStdString() << " in "
        << QDir(QFileInfo(abandoned).absolutePath()).entryList().join(',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(other.fileName()));
}

// The real microphone path: Qt Multimedia over the harness's PulseAudio, fed with speech.
class RecorderOverPulseAudioTest : public ::testing::Test {
protected:
    void TearDown() override { clearAudioCache(); }
    QTemporaryDir dir_;
};

TEST_F(RecorderOverPulseAudioTest, RecordsExactlyTheSpeechFedToTheMicrophone)
{
    const QByteArray speech = parlavox::testing::makeSpeechPcm(
        dir_, QStringLiteral("Patient de soixante ans, tension normale."));
    // At 16000 samples of two bytes per second, 32000 bytes are one second of sound, enough for
    // the duration check further down.
    ASSERT_GT(speech.size(), 32000);
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "stream mode" : "file mode");
        parlavox::testing::PipeSource microphone;
        ASSERT_TRUE(microphone.isReady());
        RecorderSession session;
        // Filled in stream mode only, which is why the file's size measures progress in file mode.
        QByteArray received;
        QObject::connect(&session, &RecorderSession::pcmChunk, [&](const QByteArray& chunk) { received += chunk; });
        await(session.start(InputDevice{microphone.deviceId(), QStringLiteral("TestMic")}, live));
        ASSERT_EQ(session.state(), RecorderState::recording);
        const QString path = *session.currentPath();
        // The byte-for-byte comparison below needs a take that holds the speech and no samples
        // after it.
        microphone.feed(speech, /*thenNothing=*/true);
        // Builds a new QFileInfo on every poll, because an existing one may go on returning the
        // size it has cached.
        const auto recorded = [&] { return live ? received.size() : QFileInfo(path).size() - kCanonicalWavHeaderSize; };
        ASSERT_TRUE(waitUntil([&] { return recorded() >= speech.size(); }, 30000))
            << recorded() << " of " << speech.size();
        EXPECT_FALSE(session.levels().isEmpty()) << "levels follow the speech";
        EXPECT_GT(session.elapsed().count(), 0);

        const auto take = await(session.stop());
        ASSERT_TRUE(take.has_value());
        ASSERT_TRUE(take->duration.has_value());
        EXPECT_GT(take->duration->count(), 1000000);
        const QByteArray wav = readFile(take->path);
        // The size in the header must match the real length of the file, so it has to be brought
        // up to date when the take ends.
        EXPECT_EQ(dataSizeField(wav), quint32(wav.size() - kCanonicalWavHeaderSize));
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole recording.
        EXPECT_TRUE(wav.mid(kCanonicalWavHeaderSize) == speech) << "the take holds the fed samples, bit for bit";
        if (live) {
            EXPECT_EQ(wav.mid(kCanonicalWavHeaderSize), received);
        }
        await(session.discard());
    }
}

TEST_F(RecorderOverPulseAudioTest, ATakeOnAFullAudioFolderDoesNotStartAndLeavesNoFile)
{
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    parlavox::testing::SizedTmpfs runtime(256 * 1024);
    ASSERT_TRUE(runtime.isMounted()) << "mounting a tmpfs needs root: " << runtime.error().toStdString();
    // The audio cache path follows XDG_RUNTIME_DIR, so this has to come before the folder is
    // created. Declared after the mount, it is also destroyed before it.
    parlavox::testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    // Made while there is still room, so that the take's own file is what meets the full file
    // system.
    ASSERT_TRUE(QDir().mkpath(audioCacheDirectoryPath()));
    ASSERT_TRUE(runtime.leaveRoom(0));
    const InputDevice device{microphone.deviceId(), QStringLiteral("TestMic")};

    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "stream mode" : "file mode");
        RecorderSession session;
        // Both modes must fail in start() itself, not at the first chunk, and take away the file
        // they had begun.
        EXPECT_THROW(await(session.start(device, live)), AudioFolderFullError);
        EXPECT_EQ(session.state(), RecorderState::idle);
        EXPECT_FALSE(session.currentPath().has_value());
        EXPECT_EQ(QDir(audioCacheDirectoryPath()).entryList(QDir::Files), QStringList());
    }
}

TEST_F(RecorderOverPulseAudioTest, AFullFileStopsTheTakeFromItsSignalAndTheMicrophoneGoesOn)
{
    // Sees the microphone's audio source taken apart in the middle of its own delivery.
    parlavox::testing::EmitterDeletionWatch watch;
    // The audio folder on a RAM file system with room for about a second and a half.
    constexpr qint64 kSize = 1024 * 1024;
    // 49152 bytes at 32000 bytes per second last about 1.54 s, which is why a kept duration above
    // half a second is a fair check further down.
    constexpr qint64 kRoom = 48 * 1024;
    const QByteArray speech = parlavox::testing::makeSpeechPcm(
        dir_, QStringLiteral("Le genou droit est sans épanchement, les ligaments sont intacts."));
    // Speech shorter than the room would never fill the file, and the wait for the signal would
    // time out.
    ASSERT_GT(speech.size(), kRoom);
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    parlavox::testing::SizedTmpfs runtime(kSize);
    ASSERT_TRUE(runtime.isMounted()) << "mounting a tmpfs needs root: " << runtime.error().toStdString();
    parlavox::testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    ASSERT_TRUE(runtime.leaveRoom(kRoom));

    // File mode comes round again after stream mode, so the same microphone also has to survive
    // the change back.
    for (bool live : {false, true, false}) {
        SCOPED_TRACE(live ? "stream mode" : "file mode");
        RecorderSession session;
        // Whoever hears of the full file stops the take there, as the dictation does; the
        // microphone may still be delivering the chunk that did not fit (a memory checker
        // sees the audio source used after it was freed when it is taken apart there).
        std::optional<QCoro::Task<std::optional<RecordedTake>>> stopping;
        // stop() is started inside the signal and its task kept outside, as it finishes later. The
        // test for an empty optional keeps a repeated signal from stopping twice.
        QObject::connect(&session, &RecorderSession::takeFileFull, [&] {
            if (!stopping) stopping.emplace(session.stop());
        });
        await(session.start(InputDevice{microphone.deviceId(), QStringLiteral("TestMic")}, live));
        ASSERT_EQ(session.state(), RecorderState::recording);
        microphone.feed(speech);
        ASSERT_TRUE(waitUntil([&] { return stopping && stopping->isReady(); }, 30000))
            << "the recording goes on while nothing more can be written";
        // Moving the task out leaves the optional filled, so the handler above does not call
        // stop() again during the next take.
        const std::optional<RecordedTake> take = await(std::move(*stopping));
        ASSERT_TRUE(take.has_value());
        ASSERT_TRUE(take->duration.has_value());
        EXPECT_GT(take->duration->count(), 500'000) << "the seconds that fitted are kept";
        await(session.discard());
        // The microphone, stopped in the middle of its delivery, records the next take.
        ASSERT_TRUE(QFile::remove(take->path));
        // The removal above gives the room back; without it this take would meet a full file
        // system at once.
        await(session.start(InputDevice{microphone.deviceId(), QStringLiteral("TestMic")}, live));
        ASSERT_EQ(session.state(), RecorderState::recording);
        const QString path = *session.currentPath();
        // 16000 bytes are half a second of sound, well within the room available, so this take can
        // be stopped before its file fills up.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > kCanonicalWavHeaderSize + 16000; }, 30000));
        const auto next = await(session.stop());
        ASSERT_TRUE(next.has_value());
        await(session.discard());
        ASSERT_TRUE(QFile::remove(next->path));
    }
    // Read after the loop, when every session and its audio objects have been destroyed.
    EXPECT_EQ(watch.faults(), QStringList());
}

// Tests the watcher itself: a list of faults that stays empty means something only if a real
// deletion during a signal is recorded.
TEST(EmitterDeletionWatchTest, SeesAnObjectDestroyedWhileItEmits)
{
    parlavox::testing::EmitterDeletionWatch watch;
    // The destructor emits destroyed() on its own, and that must not count as a fault.
    delete new QObject;
    auto* sender = new QObject;
    sender->setObjectName(QStringLiteral("before"));
    EXPECT_EQ(watch.faults(), QStringList()) << "destroyed after its signals";
    // Connected after the first rename, which would otherwise already have deleted the sender.
    QObject::connect(sender, &QObject::objectNameChanged, [sender] { delete sender; });
    // The name must differ from the current one, or Qt emits no objectNameChanged. The sender is
    // gone when this returns and must not be used again.
    sender->setObjectName(QStringLiteral("gone"));
    EXPECT_EQ(watch.faults().size(), 1);
}

} // namespace
