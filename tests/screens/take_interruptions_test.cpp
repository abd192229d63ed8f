// Takes that end by themselves, in the real root view with the Runner's overlay and the
// recorder over the harness's PulseAudio pipe source: the audio folder fills up (a small RAM
// file system), or the microphone goes away, unplugged (the module unloaded: PulseAudio moves
// the stream to another source) or suspended (nothing more is fed).
#include "app/application/dictation_controller.h"
#include "app/application/overlay_host.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/recorder_session.h"
#include "app/audio/wav_format.h"

#include "app/screens/dashboard/dashboard_page_state.h"
#include "app/screens/shell/shell_modules.h"

#include "screens/root_view_fixture.h"
#include "support/emitter_deletion_watch.h"
#include "support/pipe_source.h"
#include "support/sized_tmpfs.h"

#include <QQuickView>

#include <algorithm>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

class TakeInterruptionsTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        startRootView();
        await(controller().createReport(QStringLiteral("Genou droit")));
        speech_ = parlavox::testing::makeSpeechPcm(
            scratch_, QStringLiteral("Le genou droit est sans épanchement, les ligaments sont intacts."));
        ASSERT_GT(speech_.size(), 64000);
    }

    void useMicrophone(const QString& id)
    {
        auto configuring = controller().updateConfig([&id](application::AppConfig& config) {
            config.inputDeviceId = id;
            config.inputDeviceLabel = QStringLiteral("TestMic");
            config.insertIntoActiveApp = false;
            config.useOverlayMode = true;
            config.enableLiveTranscription = false;
        });
        await(std::move(configuring));
    }

    QString translated(const QString& key)
    {
        return kit::Translator::forEngine(&engine_.qmlEngine())->translateKey(key);
    }

    QTemporaryDir scratch_;
    QByteArray speech_;
};

} // namespace

TEST_F(TakeInterruptionsTest, ATakeWhoseMicrophoneGoesAwayStopsAtOnceSaysWhyAndIsKept)
{
    struct Case {
        const char* why;
        bool unplug;
        QString descriptionKey;
    };
    const Case cases[] = {
        {"unplugged: PulseAudio moves the stream to another source", true, u"errorMicrophone_disconnected"_qs},
        {"suspended: no sample arrives any more", false, u"errorMicrophone_silent"_qs},
    };
    audio::RecorderSession& recorder = *state().sessionRecorder();
    // An older notice of the page, still open: what just happened shows in front of it.
    auto* dashboard = qobject_cast<screens::DashboardModule*>(router().moduleOf(screens::RootModule::dashboardPath));
    ASSERT_NE(dashboard, nullptr);
    const QString older = translated(QStringLiteral("notificationExportAudioSuccessDescription"));
    dashboard->pageState().showNotice(older, kit::PxBannerTone::Info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        parlavox::testing::PipeSource microphone;
        ASSERT_TRUE(microphone.isReady());
        useMicrophone(microphone.deviceId());
        const qsizetype queued = state().operationQueue().size();

        window().click("recordButton");
        ASSERT_TRUE(waitUntil([&] { return recorder.state() == audio::RecorderState::recording; }));
        await(root_->overlayHost()->present(desktop::OverlayTrigger::minimize));
        // What the clock showed, at its longest.
        qint64 clockMs = 0;
        const QMetaObject::Connection watching = QObject::connect(
            &recorder, &audio::RecorderSession::elapsedChanged,
            [&] { clockMs = std::max(clockMs, recorder.elapsedMs()); });
        microphone.feed(speech_, /*thenNothing=*/!c.unplug);
        if (c.unplug) {
            ASSERT_TRUE(waitUntil([&] { return recorder.elapsedMs() >= 1500; }));
            microphone.unplug();
        } else {
            ASSERT_TRUE(waitUntil([&] { return !microphone.isFeeding(); }, 60000));
        }

        // The take ends by itself, and both the dashboard and the overlay say why.
        EXPECT_TRUE(waitUntil([&] { return recorder.state() == audio::RecorderState::idle; }, 10000))
            << "the take goes on without its microphone";
        QObject::disconnect(watching);
        const QString told = translated(c.descriptionKey);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(root_->overlayHost()->errorMessage().value_or(QString()), told);
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* notice = window().find("dashboardNotice");
            return notice && notice->property("message").toString().contains(told);
        })) << "the dashboard says nothing";

        // What was recorded is kept and queued for the report; the clock showed its length.
        ASSERT_TRUE(waitUntil([&] { return state().operationQueue().size() == queued + 1; }));
        const auto take = std::dynamic_pointer_cast<core::PendingTranscription>(state().operationQueue().last());
        ASSERT_TRUE(take);
        EXPECT_TRUE(QFileInfo::exists(take->audioPath));
        const std::optional<audio::Microseconds> recorded = audio::readWavDuration(take->audioPath);
        ASSERT_TRUE(recorded);
        EXPECT_GT(recorded->count(), 1'000'000);
        EXPECT_LE(clockMs, recorded->count() / 1000 + 150) << "the clock ran on past the audio";
        await(root_->overlayHost()->dismiss());
    }
    // Closing the newest reveals the one behind it, down to the page's older one.
    for (const QString& next : {translated(cases[0].descriptionKey), older}) {
        window().click("dashboardNoticeClose");
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* notice = window().find("dashboardNotice");
            return notice && notice->property("message").toString().contains(next);
        })) << next.toStdString();
    }
}

TEST_F(TakeInterruptionsTest, ATakeOnAnAlreadyFullAudioFolderIsRefusedAtOnceAndSaysNothingIsKept)
{
    parlavox::testing::SizedTmpfs runtime(1024 * 1024);
    ASSERT_TRUE(runtime.isMounted()) << "mounting a tmpfs needs root: " << runtime.error().toStdString();
    parlavox::testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    ASSERT_TRUE(QDir().mkpath(audio::audioCacheDirectoryPath()));
    ASSERT_TRUE(runtime.leaveRoom(0));
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    useMicrophone(microphone.deviceId());
    audio::RecorderSession& recorder = *state().sessionRecorder();
    const qsizetype queued = state().operationQueue().size();

    window().click("recordButton");
    microphone.feed(speech_);
    const QString told = translated(application::DictationController::cacheFullAtStartDescriptionKey);
    ASSERT_FALSE(told.isEmpty());
    QString shown;
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* notice = window().find("dashboardNotice");
        shown = notice ? notice->property("message").toString() : QString();
        return shown == told;
    })) << "shown: "
        << shown.toStdString();
    // Nothing runs, nothing is queued, and no empty take is left to be offered as kept.
    EXPECT_EQ(recorder.state(), audio::RecorderState::idle);
    EXPECT_FALSE(recorder.currentPath().has_value());
    EXPECT_EQ(state().operationQueue().size(), queued);
    EXPECT_EQ(QDir(audio::audioCacheDirectoryPath()).entryList(QDir::Files), QStringList());

    // With room again, the next take records.
    ASSERT_TRUE(QFile::remove(runtime.fillerPath()));
    window().click("recordButton");
    ASSERT_TRUE(waitUntil([&] { return recorder.state() == audio::RecorderState::recording; }));
    await(modules_->get<application::DictationController>().cancel());
}

TEST_F(TakeInterruptionsTest, TakesOnAFullAudioFolderStopAndAreKeptAndTheApplicationGoesOn)
{
    // Sees the microphone's audio source taken apart in the middle of its own delivery.
    parlavox::testing::EmitterDeletionWatch watch;
    // The audio folder on a RAM file system of 1 MiB with room for a second and a half.
    constexpr qint64 kSize = 1024 * 1024;
    constexpr qint64 kRoom = 48 * 1024;
    parlavox::testing::SizedTmpfs runtime(kSize);
    ASSERT_TRUE(runtime.isMounted()) << "mounting a tmpfs needs root: " << runtime.error().toStdString();
    parlavox::testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    ASSERT_TRUE(runtime.leaveRoom(kRoom));
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    useMicrophone(microphone.deviceId());
    audio::RecorderSession& recorder = *state().sessionRecorder();

    // Take after take, each stopped by the full folder and kept; each time a little room is
    // made for the next one, which a physician would dictate right after.
    for (int take = 1; take <= 3; ++take) {
        SCOPED_TRACE(take);
        const qsizetype queued = state().operationQueue().size();
        window().click("recordButton");
        ASSERT_TRUE(waitUntil([&] { return recorder.state() == audio::RecorderState::recording; }));
        microphone.feed(speech_);
        ASSERT_TRUE(waitUntil([&] { return recorder.state() == audio::RecorderState::idle; }, 30000))
            << "the recording goes on while nothing more can be written";
        QString shown;
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* notice = window().find("dashboardNotice");
            shown = notice ? notice->property("message").toString() : QString();
            return shown.startsWith(translated(application::DictationController::cacheFullTitleKey));
        }));
        EXPECT_FALSE(shown.contains(runtime.path())) << "the notice names no internal folder";
        ASSERT_TRUE(waitUntil([&] { return state().operationQueue().size() == queued + 1; }));
        const auto kept = std::dynamic_pointer_cast<core::PendingTranscription>(state().operationQueue().last());
        ASSERT_TRUE(kept);
        const std::optional<audio::Microseconds> recorded = audio::readWavDuration(kept->audioPath);
        ASSERT_TRUE(recorded);
        EXPECT_GT(recorded->count(), 500'000) << "the seconds that fitted are kept";
        // The page still answers: its record button shows again and is drawn.
        ASSERT_NE(window().waitFor(QStringLiteral("recordButton")), nullptr);
        window().settle();
        ASSERT_TRUE(QFile::resize(runtime.fillerPath(), QFileInfo(runtime.fillerPath()).size() - kRoom));
    }
    EXPECT_EQ(watch.faults(), QStringList());
}
