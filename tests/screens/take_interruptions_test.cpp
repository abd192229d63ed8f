// Takes that end by themselves, in the real root view with the Runner's overlay and the
// recorder over the harness's PulseAudio pipe source: the audio folder fills up (a small RAM
// file system).
#include "app/application/dictation_controller.h"
#include "app/audio/recorder_session.h"
#include "app/audio/wav_format.h"

#include "screens/root_view_fixture.h"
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

TEST_F(TakeInterruptionsTest, TakesOnAFullAudioFolderStopAndAreKeptAndTheApplicationGoesOn)
{
    // The audio folder on a RAM file system of 1 MiB with room for a second and a half.
    constexpr qint64 kSize = 1024 * 1024;
    constexpr qint64 kRoom = 48 * 1024;
    parlavox::testing::SizedTmpfs runtime(kSize);
    ASSERT_TRUE(runtime.isMounted()) << "mounting a tmpfs needs root: " << runtime.error().toStdString();
    parlavox::testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    QFile filler(runtime.path() + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(kSize - kRoom, '\x01')), kSize - kRoom);
    filler.flush();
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
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* notice = window().find("dashboardNotice");
            return notice
                && notice->property("message").toString().startsWith(
                    translated(application::DictationController::cacheFullTitleKey));
        }));
        ASSERT_TRUE(waitUntil([&] { return state().operationQueue().size() == queued + 1; }));
        const auto kept = std::dynamic_pointer_cast<core::PendingTranscription>(state().operationQueue().last());
        ASSERT_TRUE(kept);
        const std::optional<audio::Microseconds> recorded = audio::readWavDuration(kept->audioPath);
        ASSERT_TRUE(recorded);
        EXPECT_GT(recorded->count(), 500'000) << "the seconds that fitted are kept";
        // The page still answers: its record button shows again and is drawn.
        ASSERT_NE(window().waitFor(QStringLiteral("recordButton")), nullptr);
        window().settle();
        filler.resize(filler.size() - kRoom);
        filler.flush();
    }
}
