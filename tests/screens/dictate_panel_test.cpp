/*
 * Checks the dictate panel through its state object: the elapsed-time text, the idle subtitle, and
 * a recording fed with generated speech. The recording test selects a report, marks the model
 * ready and loads the panel before it feeds the pipe source and starts the recorder and the live
 * preview. The panel follows the recorder asynchronously, so the checks after a start, a pause or
 * a discard poll through waitUntil instead of reading the state at once.
 */
#include "screens/dictate_panel_fixture.h"

#include "app/kit/px_tokens.h"

#include "support/pipe_source.h"

namespace parlavox::screens {
namespace {

using testing::await;
using testing::waitUntil;

TEST(ElapsedTime, ShowsTwoDigitMinutesWithoutCap)
{
    using std::chrono::milliseconds;
    // 187000 ms is 187 s, or 3 × 60 + 7, hence 03:07. Minutes do not roll over into hours, and a
    // part of a second is cut, not rounded: 999 ms is still 00:00.
    EXPECT_EQ(formatElapsed(milliseconds(187000)), u"03:07"_qs);
    EXPECT_EQ(formatElapsed(milliseconds(75 * 60 * 1000)), u"75:00"_qs);
    EXPECT_EQ(formatElapsed(milliseconds(999)), u"00:00"_qs);
}

using DictatePanelTest = DictatePanelFixture;

TEST_F(DictatePanelTest, IdleSubtitleNamesTheModelAndTheLayoutMode)
{
    auto report = f.listedReport(u"A"_qs);
    f.select(report);
    DictatePanelState* panel = load(900, 200);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->recording());
    EXPECT_EQ(panel->subtitle(), u"Mise en page : Règles locales"_qs) << "no model: only the layout part";
    modelReady(false);
    EXPECT_EQ(panel->subtitle(), u"Whisper Large v3 Turbo · Mise en page : Règles locales"_qs);
    saveToGallery(u"dashboard_dictate_idle_light"_qs);
}

// Records from the harness's microphone stand-in with the live preview on.
TEST_F(DictatePanelTest, RecordingShowsTheTakeNumberTimerMeterAndLiveWords)
{
    testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    testing::FixedWordsEngine words;
    f.liveEngine = &words;
    auto report = f.listedReport(u"Consultation"_qs, {u"un"_qs, u"deux"_qs, u"trois"_qs});
    f.select(report);
    modelReady(true);
    DictatePanelState* panel = load(980, 420);
    ASSERT_TRUE(panel);

    QTemporaryDir speech;
    microphone.feed(testing::makeSpeechPcm(speech, u"Patient de cinquante-quatre ans, douleur thoracique."_qs));
    await(f.state.sessionRecorder()->start(audio::InputDevice{microphone.deviceId(), u"TestMic"_qs}, true));
    f.live.start(u"fr"_qs);

    ASSERT_TRUE(waitUntil([&] { return panel->recording(); }));
    // The report already lists three takes, so the one being recorded is number 4.
    EXPECT_EQ(panel->statusLabel(), u"Enregistrement de la prise 4"_qs);
    EXPECT_TRUE(panel->showsLive());
    ASSERT_TRUE(waitUntil([&] { return !panel->liveText().isEmpty() && panel->levels().size() > 10; }, 30000));
    EXPECT_TRUE(panel->canTranscribe());
    saveToGallery(u"dashboard_dictate_recording_live_light"_qs);
    theme().setScope(kit::PxBrightness::dark, 1.0);
    saveToGallery(u"dashboard_dictate_recording_live_dark"_qs);

    await(f.state.sessionRecorder()->pause());
    EXPECT_TRUE(waitUntil([&] { return panel->paused(); }));
    EXPECT_EQ(panel->statusLabel(), u"Prise 4 en pause"_qs);

    // Discarding goes through the dictation workflow.
    panel->discard();
    EXPECT_TRUE(waitUntil([&] { return f.dictation.cancels == 1; }));
    // The live preview and the paused take are ended here by hand; the check above only waits for
    // the workflow to count one cancel.
    await(f.live.stop());
    await(f.state.sessionRecorder()->discard());
}

} // namespace
} // namespace parlavox::screens
