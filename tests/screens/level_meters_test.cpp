// The three level meters a physician watches while speaking: the settings' microphone test,
// the dictate panel and the overlay panel, in the real root view with the Runner's overlay,
// fed the same speech through the PulseAudio pipe source.
#include "app/application/overlay_host.h"
#include "app/audio/recorder_session.h"

#include "screens/root_view_fixture.h"
#include "support/pipe_source.h"

#include <QJSValue>
#include <QQuickView>

#include <algorithm>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::findItem;
using parlavox::testing::waitUntil;

namespace {

// What a meter drew while the speech played: the loudest bar and the mean of the bars that
// rose above the floor.
struct MeterReading {
    double peak = 0.0;
    double sum = 0.0;
    int count = 0;

    void add(QVariant levels)
    {
        if (levels.metaType() == QMetaType::fromType<QJSValue>()) levels = levels.value<QJSValue>().toVariant();
        const QVariantList list = levels.value<QVariantList>();
        if (list.isEmpty()) return;
        // The newest level of each frame: every reading counts once.
        const double newest = list.last().toDouble();
        peak = std::max(peak, newest);
        if (newest > 0.05) {
            sum += newest;
            ++count;
        }
    }
    double mean() const { return count ? sum / count : 0.0; }
};

std::ostream& operator<<(std::ostream& out, const MeterReading& reading)
{
    return out << "peak " << reading.peak << ", mean " << reading.mean() << " over " << reading.count;
}

class LevelMetersTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(microphone_.isReady());
        startRootView();
        auto configuring = controller().updateConfig([this](application::AppConfig& config) {
            config.inputDeviceId = microphone_.deviceId();
            config.inputDeviceLabel = QStringLiteral("TestMic");
            config.insertIntoActiveApp = false;
            config.useOverlayMode = true;
            config.enableLiveTranscription = false;
        });
        await(std::move(configuring));
        await(controller().createReport(QStringLiteral("Genou droit")));
        speech_ = parlavox::testing::makeSpeechPcm(
            scratch_, QStringLiteral("Le genou droit est sans épanchement, les ligaments sont intacts."));
        ASSERT_GT(speech_.size(), 32000);
    }

    // Feeds the speech and reads the meters every frame until it has played.
    void play(const std::function<void()>& sample)
    {
        microphone_.feed(speech_);
        ASSERT_TRUE(waitUntil(
            [&] {
                sample();
                return !microphone_.isFeeding();
            },
            60000));
    }

    QQuickItem* overlayMeter()
    {
        QQuickView* panel = runner_.overlayPanel().panel();
        return panel ? findItem(panel->contentItem(), QStringLiteral("overlayMeter")) : nullptr;
    }

    QTemporaryDir scratch_;
    QByteArray speech_;
    parlavox::testing::PipeSource microphone_;
};

} // namespace

TEST_F(LevelMetersTest, TheSameSpeechRaisesTheThreeMetersAlike)
{
    // The microphone test of the settings.
    openSettings(QStringLiteral("SettingsSection.microphone"));
    window().click("testRecord");
    QQuickItem* testMeter = window().item("testMeter");
    ASSERT_TRUE(testMeter);
    MeterReading test;
    play([&] { test.add(testMeter->property("levels")); });
    window().click("testRecord");
    window().click("settingsClose");
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::dashboardPath; }));

    // A take dictated from the dashboard, with the overlay panel shown beside it.
    window().click("recordButton");
    audio::RecorderSession& recorder = *state().sessionRecorder();
    ASSERT_TRUE(waitUntil([&] { return recorder.state() == audio::RecorderState::recording; }));
    await(root_->overlayHost()->present(desktop::OverlayTrigger::minimize));
    ASSERT_TRUE(waitUntil([&] { return overlayMeter() && overlayMeter()->isVisible(); }));
    QQuickItem* panelMeter = window().item("dictateMeter");
    ASSERT_TRUE(panelMeter);
    MeterReading panel;
    MeterReading overlay;
    play([&] {
        panel.add(panelMeter->property("levels"));
        overlay.add(overlayMeter()->property("levels"));
    });

    SCOPED_TRACE(::testing::Message() << "microphone test: " << test << "; dictate panel: " << panel
                                      << "; overlay: " << overlay);
    ASSERT_GT(test.peak, 0.5) << "the speech reaches the microphone test";
    for (const MeterReading* meter : {&panel, &overlay}) {
        EXPECT_NEAR(meter->peak, test.peak, 0.15);
        EXPECT_NEAR(meter->mean(), test.mean(), 0.15);
    }
}
