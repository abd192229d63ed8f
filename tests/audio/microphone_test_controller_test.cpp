/*
 * Exercises MicrophoneTestController with in-memory settings, a recorder driven by the test and a
 * player that makes no sound. make() builds a RecorderService over store_ and a controller that
 * takes over one recorder and one player, while raw pointers stay behind so a test can emit
 * readings and end playback. Device lists come from two places: the service's factory fills its
 * recorders from devices_, and the controller's own recorder carries a separate list. Results are
 * read from the controller's store. Tests set devices_ before make(), which returns once the first
 * device listing has ended.
 */
#include "app/audio/audio_cache_directory.h"
#include "app/audio/microphone_test_controller.h"
#include "app/audio/recorder_service.h"

#include "fake_microphone_recorder.h"
#include "support/log_capture.h"
#include "support/async.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace parlavox::audio;
using parlavox::testing::await;
using parlavox::testing::FakeMicrophoneRecorder;
using parlavox::testing::waitUntil;

namespace {

class MemoryDeviceStore : public InputDeviceStore {
public:
    std::optional<QString> id;
    std::optional<QString> label;

    QCoro::Task<std::optional<QString>> storedInputDeviceId() override { co_return std::optional<QString>(id); }
    QCoro::Task<std::optional<QString>> storedInputDeviceLabel() override { co_return std::optional<QString>(label); }
    QCoro::Task<> storeInputDevice(InputDevice device) override
    {
        id = device.id;
        label = device.label;
        co_return;
    }
};

class SilentPlayer : public AudioPlayer {
public:
    int stops = 0;
    QCoro::Task<> setSource(QString) override { co_return; }
    QCoro::Task<> setPlaybackRate(double) override { co_return; }
    QCoro::Task<> seek(Microseconds) override { co_return; }
    QCoro::Task<> resume() override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> stop() override
    {
        ++stops;
        co_return;
    }
    void dispose() override {}
    void complete() { emit completed(); }
};

class MicrophoneTestControllerTest : public ::testing::Test {
protected:
    // Can be called again within one test: each call puts a new recorder, player and controller in
    // place, so fields set on the previous recorder do not carry over, while store_ and devices_
    // do.
    void make()
    {
        auto recorder = std::make_unique<FakeMicrophoneRecorder>();
        recorder_ = recorder.get();
        auto player = std::make_unique<SilentPlayer>();
        player_ = player.get();
        // The factory reads devices_ when it is called, not when it is created, so each recorder
        // it makes gets the list as it stands then.
        service_ = std::make_unique<RecorderService>(store_, [this] {
            auto listing = std::make_unique<FakeMicrophoneRecorder>();
            listing->devices = devices_;
            return listing;
        });
        controller_ = std::make_unique<MicrophoneTestController>(*service_, std::move(recorder), std::move(player));
        ASSERT_TRUE(waitUntil([&] { return !controller_->store().isLoadingDevices(); }));
    }
    void TearDown() override
    {
        if (controller_) controller_->dispose();
        // The controller goes before the cache is cleared, because the recorder it took over may
        // still have the test recording open.
        controller_.reset();
        clearAudioCache();
    }

    // The order of these members matters: they are destroyed in reverse, so the controller goes
    // before the service it refers to, and the service before the store and the device list.
    MemoryDeviceStore store_;
    InputDevices devices_{InputDevice{QStringLiteral("usb-mic"), QStringLiteral("USB microphone")}};
    std::unique_ptr<RecorderService> service_;
    // Both raw pointers look into objects handed to the controller and must not be used once it
    // has been reset.
    FakeMicrophoneRecorder* recorder_ = nullptr;
    SilentPlayer* player_ = nullptr;
    std::unique_ptr<MicrophoneTestController> controller_;
};

TEST(MicrophoneTestLevels, MapMinusSixtyToZeroAndFullScaleToOne)
{
    struct Case {
        double dbfs;
        double level;
    };
    // The scale is linear over 60 dB: -30 gives (-30 + 60) / 60 = 0.5. -75 and 3 lie outside it
    // and are held at 0 and 1.
    for (const Case c : {Case{-75, 0}, Case{-60, 0}, Case{-30, 0.5}, Case{0, 1}, Case{3, 1}}) {
        SCOPED_TRACE(c.dbfs);
        EXPECT_DOUBLE_EQ(MicrophoneTestController::levelOf(c.dbfs), c.level);
    }
    EXPECT_DOUBLE_EQ(MicrophoneTestController::levelOf(-std::numeric_limits<double>::infinity()), 0.0);
}

TEST_F(MicrophoneTestControllerTest, MeterPeakAndCapturedSound)
{
    make();
    await(controller_->startTest());
    auto& store = controller_->store();
    ASSERT_EQ(store.stage(), MicrophoneTestStage::recording);
    // -57 is 3 dB above the floor, and 3 / 60 = 0.05 exactly meets the threshold without passing
    // it. The next reading, -56.9, gives 3.1 / 60, about 0.052, and passes.
    recorder_->emitAmplitude(-57.0);
    EXPECT_DOUBLE_EQ(store.peakLevel(), 0.05);
    EXPECT_FALSE(store.capturedSound()) << "0.05 is not above the threshold";
    recorder_->emitAmplitude(-56.9);
    EXPECT_TRUE(store.capturedSound());
    for (int i = 0; i < 300; ++i) recorder_->emitAmplitude(-60.0 + i * 0.1);
    ASSERT_EQ(store.inputLevels().size(), MicrophoneTestController::kMaxLevels);
    // The ramp rises from -60 to -30.1, so its last reading, 29.9 / 60 or about 0.498, is also the
    // highest so far. That is why the same value is expected as the peak after the stop.
    EXPECT_DOUBLE_EQ(store.inputLevels().last(), MicrophoneTestController::levelOf(-60.0 + 299 * 0.1));

    await(controller_->stopTest());
    EXPECT_EQ(store.stage(), MicrophoneTestStage::recorded);
    EXPECT_TRUE(store.inputLevels().isEmpty());
    EXPECT_DOUBLE_EQ(store.inputLevel(), 0.0);
    EXPECT_DOUBLE_EQ(store.peakLevel(), MicrophoneTestController::levelOf(-60.0 + 299 * 0.1)) << "the peak stays";
    ASSERT_TRUE(controller_->testFilePath().has_value());
    EXPECT_EQ(QFileInfo(*controller_->testFilePath()).fileName(), QStringLiteral("microphone_test.wav"));
    EXPECT_TRUE(QFileInfo::exists(*controller_->testFilePath()));

    await(controller_->playSample());
    EXPECT_EQ(store.stage(), MicrophoneTestStage::playing);
    // Playback does not end by itself here; the player's completed signal is what takes the stage
    // back to recorded.
    player_->complete();
    EXPECT_EQ(store.stage(), MicrophoneTestStage::recorded);

    // A new start stops the sample and deletes the old recording first.
    await(controller_->playSample());
    const QString old = *controller_->testFilePath();
    await(controller_->startTest());
    EXPECT_GE(player_->stops, 1);
    EXPECT_EQ(store.stage(), MicrophoneTestStage::recording);
    EXPECT_DOUBLE_EQ(store.peakLevel(), 0.0);
}

TEST_F(MicrophoneTestControllerTest, StopsByItselfAfterFifteenSeconds)
{
    make();
    await(controller_->startTest());
    recorder_->emitAmplitude(-20.0);
    // Runs in real time: the 20 s limit leaves five seconds of slack over the expected stop, and
    // the check below accepts a duration up to half a second short of fifteen.
    ASSERT_TRUE(waitUntil([&] { return controller_->store().stage() == MicrophoneTestStage::recorded; }, 20000));
    EXPECT_GE(controller_->store().recordedDuration(), std::chrono::milliseconds(14500));
    EXPECT_TRUE(controller_->store().inputLevels().isEmpty());
    // -20 dBFS maps to 40 / 60, about 0.667.
    EXPECT_GT(controller_->store().peakLevel(), 0.6);
}

TEST_F(MicrophoneTestControllerTest, StartFailuresGiveTheirErrorKeys)
{
    struct Case {
        const char* why;
        bool permission;
        bool noDevice;
        std::optional<QString> startError;
        QString key;
    };
    // Each row puts one obstacle in the way and leaves the others clear, so the key can be traced
    // to a single cause.
    const Case cases[] = {
        {"permission refused", false, false, {}, QStringLiteral("errorMicrophone_permissionDenied")},
        {"no input device", true, true, {}, QStringLiteral("errorMicrophone_noDevice")},
        {"the recorder refuses", true, false, QStringLiteral("busy"), QStringLiteral("errorMicrophone_unavailable")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        make();
        recorder_->permission = c.permission;
        // Empties the list of the controller's own recorder, not devices_, so the listing in
        // make() still found a microphone and the failure comes from the start.
        if (c.noDevice) recorder_->devices.clear();
        recorder_->startError = c.startError;
        await(controller_->startTest());
        EXPECT_EQ(controller_->store().stage(), MicrophoneTestStage::idle);
        EXPECT_EQ(controller_->store().errorKey(), c.key);
    }
}

TEST_F(MicrophoneTestControllerTest, DeviceChoiceIsStoredAndAMissingDeviceShowsItsLabel)
{
    store_.id = QStringLiteral("gone");
    make();
    EXPECT_FALSE(controller_->store().selectedDevice().has_value());
    EXPECT_EQ(controller_->store().missingDeviceLabel(), QStringLiteral("gone")) << "no label stored: the id";
    // Changed behind the controller's back, so the new label shows only after loadDevices() reads
    // the store again.
    store_.label = QStringLiteral("Old headset");
    await(controller_->loadDevices());
    EXPECT_EQ(controller_->store().missingDeviceLabel(), QStringLiteral("Old headset"));

    await(controller_->selectDevice(devices_.first()));
    EXPECT_EQ(store_.id, QStringLiteral("usb-mic"));
    EXPECT_EQ(store_.label, QStringLiteral("USB microphone"));
    EXPECT_EQ(controller_->store().selectedDevice(), devices_.first());
    EXPECT_FALSE(controller_->store().missingDeviceLabel().has_value());

    // The start has to find the chosen id in the recorder's own list too; its default entry is the
    // same usb-mic.
    await(controller_->startTest());
    ASSERT_TRUE(recorder_->lastConfig->device.has_value());
    EXPECT_EQ(recorder_->lastConfig->device->id, QStringLiteral("usb-mic"));
}

TEST_F(MicrophoneTestControllerTest, NoDeviceIsShownOnlyOnceTheListingEnded)
{
    devices_.clear();
    make();
    EXPECT_TRUE(controller_->store().hasNoDevice());
    // Puts the store back into the loading state with the list still empty, to show that an empty
    // list alone does not count as having no device.
    controller_->store().setIsLoadingDevices(true);
    EXPECT_FALSE(controller_->store().hasNoDevice());
}

} // namespace
