// The overlay as a user meets it under X11: the Runner's real panel window with its second
// engine, the host in the main engine, the real dictation controller recording from a
// PulseAudio pipe source, and presses on the panel's own buttons.

#include "app/screens/overlay/overlay_panel_view_store.h"
#include "runner/overlay_bridge.h"
#include "runner/overlay_panel_controller.h"
#include "support/pipe_source.h"

#include "overlay_fixtures.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace parlavox;
using desktop::OverlayRecorderState;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// Four minutes, given to the model load and to the wait for the transcript; the waits on the
// panel's state use far shorter limits.
constexpr int kSpeechTimeoutMs = 240000;

// The dictation parts, the Runner's overlay channel with its real panel, and the host over it.
struct PanelDictation : parlavox::testing::DictationFixture {
    // The Runner's handlers are registered on the messenger before the host starts, so no call
    // from the host can go out while nothing answers on the channel.
    PanelDictation()
    {
        runner::OverlayBridge::registerOn(runnerMessenger, panel);
        translator.setLocaleTag(QStringLiteral("fr"));
        host.start();
    }
    // The host's disposal is a coroutine that may still use the channel, so it is awaited here,
    // while the panel, the messenger and the client are still alive.
    ~PanelDictation() { await(host.dispose()); }

    kit::Translator translator{kit::TranslationCatalog::instance()};
    engine::BinaryMessenger runnerMessenger;
    runner::OverlayPanelController panel;
    desktop::OverlayClient overlayClient{runnerMessenger};
    QWindow mainWindow;
    // Declared last because it is built from the members above and the base's parts; it is
    // therefore also the first to be destroyed.
    application::OverlayHost host{
        state,
        controller(),
        dictation,
        delivery,
        overlayClient,
        [this](const QString& key, const QVariantMap& named) { return translator.translate(key, named); },
        [] { return QStringLiteral("fr"); },
        [] { return true; },
        &mainWindow};
};

class OverlayEndToEnd : public ::testing::Test {
protected:
    // The order matters: the pipe source must be ready before its device id goes into the device
    // store, and the model is loaded before it is announced as ready. Overlay mode and a selected
    // report are both needed, or present() would show nothing.
    void SetUp() override
    {
        ASSERT_TRUE(mic_.isReady());
        f_ = std::make_unique<PanelDictation>();
        f_->deviceStore.id = mic_.deviceId();
        const QString model = parlavox::testing::makeWhisperModel(models_, QStringLiteral("whisper.bin"));
        await(f_->parts.engines->whisper.load(model), kSpeechTimeoutMs);
        f_->setModelReady(true);
        application::AppConfig config;
        config.useOverlayMode = true;
        f_->state.setAppConfig(f_->state.appConfig().loaded(config));
        report_ = f_->selectNewReport(QStringLiteral("Échographie abdominale"));
    }
    void TearDown() override { f_.reset(); }

    // Null while there is no panel or its root object is not loaded yet, so callers that poll test
    // the result before they read the state.
    screens::OverlayPanelViewStore* panelStore() const
    {
        QQuickItem* root = f_->panel.panel() ? f_->panel.panel()->rootObject() : nullptr;
        return root ? root->findChild<screens::OverlayPanelViewStore*>() : nullptr;
    }
    // Finds an item by its object name and gives null for an unknown one. The panel and its root
    // object must already exist, so the test calls it only after panelStore() has given a store.
    QQuickItem* panelItem(const char* name) const
    {
        return f_->panel.panel()->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // Clicks the middle of the item in scene coordinates: a 40 by 20 button whose corner is at
    // (100, 10) is clicked at (120, 20). A failed ASSERT leaves only this helper, and the test
    // goes on to its next check.
    void press(const char* name)
    {
        QQuickItem* button = panelItem(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); })) << name << " stays disabled";
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(f_->panel.panel(), Qt::LeftButton, {}, centre);
    }
    // Reads the state held by the panel's own view store, so true means that the state has made
    // the whole way from the host to the second engine. False after 20 s.
    bool panelShows(OverlayRecorderState state) const
    {
        return waitUntil([&] { return panelStore() && panelStore()->state().recorderState == state; }, 20000);
    }

    QTemporaryDir models_;
    QTemporaryDir speech_;
    parlavox::testing::PipeSource mic_;
    std::unique_ptr<PanelDictation> f_;
    core::ReportPtr report_;
};

TEST_F(OverlayEndToEnd, ThePanelsButtonsRecordTranscribeAndDiscard)
{
    await(f_->host.present(desktop::OverlayTrigger::minimize));
    ASSERT_NE(f_->panel.panel(), nullptr);
    // Showing a window and having it exposed are separate steps under X11, so the test waits
    // before it uses the panel.
    ASSERT_TRUE(waitUntil([&] { return f_->panel.panel()->isExposed(); }));

    // The host's state reaches the panel's view: the selected report's title on its status line.
    ASSERT_TRUE(waitUntil([&] { return panelStore() && panelStore()->state().reportTitle == report_->title; }));
    EXPECT_TRUE(
        waitUntil([&] { return panelItem("overlayStatusText")->property("text").toString() == report_->title; }));

    // Record from the pipe source.
    mic_.feed(parlavox::testing::makeSpeechPcm(speech_, QStringLiteral("Le foie est de taille normale.")));
    press("overlayRecordButton");
    ASSERT_TRUE(panelShows(OverlayRecorderState::recording));
    EXPECT_EQ(f_->recorder().state(), audio::RecorderState::recording);
    // The duration is read from the states the panel receives, so it reaches 1200 ms only if the
    // host keeps pushing while the take runs.
    ASSERT_TRUE(waitUntil([&] { return panelStore()->state().duration >= std::chrono::milliseconds(1200); }));
    EXPECT_FALSE(panelStore()->state().amplitudes.isEmpty());
    EXPECT_TRUE(panelItem("overlayMeter")->isVisible());
    EXPECT_EQ(panelItem("overlayRecordButton")->property("recording").toBool(), true);

    // Transcribe: the take is queued for the report and transcribed.
    press("overlayTranscribeButton");
    // The recorder is idle as soon as the take is handed over, well before its text exists, hence
    // the second and longer wait.
    ASSERT_TRUE(panelShows(OverlayRecorderState::idle));
    // Both conditions are needed: an idle queue alone would also be true before the take has been
    // queued.
    EXPECT_TRUE(waitUntil([&] { return report_->transcriptions.size() == 1 && f_->queueIsIdle(); }, kSpeechTimeoutMs));

    // Record again, then discard: nothing more is queued.
    press("overlayRecordButton");
    ASSERT_TRUE(panelShows(OverlayRecorderState::recording));
    // Waits for the panel to know of a take, so that there is something to discard.
    ASSERT_TRUE(waitUntil([&] { return panelStore()->state().hasPendingRecord; }));
    press("overlayDiscardButton");
    ASSERT_TRUE(panelShows(OverlayRecorderState::idle));
    EXPECT_FALSE(f_->recorder().currentPath().has_value());
    EXPECT_TRUE(f_->queueIsIdle());
    EXPECT_EQ(report_->transcriptions.size(), 1);
}

} // namespace
