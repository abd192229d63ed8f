// The overlay host over the real store, queue, database and dictation controller, with a
// scripted microphone, the overlay channel recorded and the panel's port played by the test.

#include "app/core/pending_operation.h"
#include "app/core/transcription.h"
#include "app/desktop/dictation_insertion_result.h"
#include "support/log_capture.h"

#include "overlay_fixtures.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

using namespace parlavox;
using application::OverlayHost;
using desktop::OverlayAction;
using desktop::OverlayPanelState;
using desktop::OverlayRecorderState;
using desktop::OverlayTrigger;
using parlavox::testing::await;
using parlavox::testing::FakeMicrophoneRecorder;
using parlavox::testing::OverlayHostFixture;
using parlavox::testing::PanelPortProbe;
using parlavox::testing::waitUntil;

namespace {

class OverlayHostTest : public ::testing::Test {
protected:
    // Ownership of the microphone moves into the fixture, but the object stays where it is, so
    // mic_ remains valid until TearDown.
    void SetUp() override
    {
        auto recorder = std::make_unique<FakeMicrophoneRecorder>();
        mic_ = recorder.get();
        f_ = std::make_unique<OverlayHostFixture>(std::move(recorder));
    }
    // The host is disposed here, while panel_ still holds the panel's port name; panel_ is a
    // member and was likewise registered before SetUp started the host.
    void TearDown() override { f_.reset(); }

    // Starts a take on the scripted microphone and feeds it `readings` level readings.
    void record(int readings)
    {
        // No value means that the take started without an error.
        ASSERT_EQ(await(f_->dictation.toggleRecording(QStringLiteral("fr"))), std::nullopt);
        // The readings climb from -60 to -21 and start again at -60 with reading 40, so neighbours
        // differ and a list shifted by one place would be noticed.
        for (int i = 0; i < readings; ++i) mic_->emitAmplitude(-60.0 + (i % 40));
    }

    FakeMicrophoneRecorder* mic_ = nullptr;
    std::unique_ptr<OverlayHostFixture> f_;
    PanelPortProbe panel_;
};

// The cases share one fixture, so each must leave the panel hidden and the recorder idle for the
// next.
TEST_F(OverlayHostTest, PresentsOnlyWhenWantedAndTheTriggerAllows)
{
    struct Case {
        const char* why;
        bool useOverlay;
        bool reportSelected;
        core::OverlayAppSwitchPolicy policy;
        bool recording;
        OverlayTrigger trigger;
        bool shown;
    };
    using enum OverlayTrigger;
    using Policy = core::OverlayAppSwitchPolicy;
    // Overlay mode off or no selected report refuses the panel whatever the trigger. With both in
    // place, the policy matters only when the focus is lost: whileRecording then refuses an idle
    // recorder, but not a minimise or a hot key.
    const Case cases[] = {
        {"overlay mode off, minimise", false, true, Policy::always, false, minimize, false},
        {"overlay mode off, hot key", false, true, Policy::always, false, hotkey, false},
        {"no report selected, minimise", true, false, Policy::always, false, minimize, false},
        {"no report selected, focus lost", true, false, Policy::always, false, appSwitch, false},
        {"while recording only, idle, focus lost", true, true, Policy::whileRecording, false, appSwitch, false},
        {"while recording only, idle, minimised", true, true, Policy::whileRecording, false, minimize, true},
        {"while recording only, recording, focus lost", true, true, Policy::whileRecording, true, appSwitch, true},
        {"always, focus lost", true, true, Policy::always, false, appSwitch, true},
        {"hot key", true, true, Policy::whileRecording, false, hotkey, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        f_->configure([&](application::AppConfig& config) {
            config.useOverlayMode = c.useOverlay;
            config.overlayAppSwitchPolicy = c.policy;
        });
        if (c.reportSelected) {
            f_->selectNewReport();
        } else {
            // Earlier cases left a report selected, so it has to be cleared explicitly.
            f_->state.setSelectedReport(f_->state.selectedReport().copyWith(std::nullopt));
        }
        if (c.recording) record(1);
        // Cleared after the setup, so that a "show" found below can come only from present().
        f_->overlay.calls.clear();
        await(f_->host.present(c.trigger));
        EXPECT_EQ(f_->host.shown(), c.shown);
        EXPECT_EQ(f_->overlay.calls.contains("show"), c.shown);
        // Also called when nothing was shown, so dismiss() has to accept a hidden panel.
        await(f_->host.dismiss());
        if (c.recording) await(f_->dictation.cancel());
    }
}

// Follows the position both ways: from the configuration to the panel on present(), and from the
// panel back to the configuration on dismiss().
TEST_F(OverlayHostTest, PresentsAtTheSavedPositionAndRefreshesWhileShown)
{
    f_->configure([](application::AppConfig& config) {
        config.overlayX = 120.0;
        config.overlayY = 640.5;
    });
    f_->selectNewReport();
    await(f_->host.present(OverlayTrigger::minimize));
    ASSERT_TRUE(f_->overlay.shownAt.has_value());
    EXPECT_EQ(*f_->overlay.shownAt, (desktop::OverlayPanelPosition{120.0, 640.5}));
    // Pushed at once, then every 66 ms.
    const qsizetype before = panel_.states.size();
    // Three further states take about 200 ms at this rate; the 5 s limit only leaves room for a
    // slow machine.
    EXPECT_TRUE(waitUntil([&] { return panel_.states.size() >= before + 3; }, 5000));
    EXPECT_TRUE(f_->darkQuestions > 0) << "the dark-interface function is asked, its answer unused";
    EXPECT_TRUE(panel_.states.last().isDark);

    // Differs from the position in the configuration, so the values read back below must come from
    // the panel's answer.
    f_->overlay.position = desktop::OverlayPanelPosition{300.0, 200.0};
    await(f_->host.dismiss());
    // The position is asked for before the panel is hidden, and saved from that answer.
    EXPECT_EQ(f_->overlay.calls, (QStringList{"show", "getPosition", "hide"}));
    const auto config = f_->state.appConfig().value();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->overlayX, 300.0);
    EXPECT_EQ(config->overlayY, 200.0);
    const qsizetype afterDismiss = panel_.states.size();
    // Three periods of 66 ms fit in 200 ms, so a timer still running would add states here.
    QTest::qWait(200);
    EXPECT_EQ(panel_.states.size(), afterDismiss) << "no refresh while hidden";
}

// The panel is never presented here, so the states come as answers to its messages and not from
// the refresh.
TEST_F(OverlayHostTest, AnswersHelloAndAMapWithoutActionEvenBeforeItIsShown)
{
    f_->selectNewReport(QStringLiteral("Scanner"));
    panel_.send(OverlayAction::hello);
    const OverlayPanelState state = panel_.next();
    EXPECT_EQ(state.reportTitle, QStringLiteral("Scanner"));
    EXPECT_TRUE(state.isDark);
    EXPECT_EQ(state.labels.value("record"), f_->fr("recordDictationStart"));
    EXPECT_EQ(state.labels.value("noReport"), f_->fr("overlayNoReportSelected"));
    EXPECT_EQ(state.labels.size(), 10);

    // An empty map is answered as a hello is, with a complete state.
    panel_.sendToHost(QVariantMap{});
    EXPECT_EQ(panel_.next().reportTitle, QStringLiteral("Scanner"));
}

// Each bad message must be logged and dropped without stopping the host from answering the next
// good one.
TEST_F(OverlayHostTest, IgnoresMalformedCommandsAndGoesOn)
{
    f_->selectNewReport();
    // Has to exist before the messages are sent, or their log lines would be missed.
    parlavox::testing::LogCapture log;
    // Three ways to be wrong: a number that is no accepted action, a string where a number is
    // expected, and a message that is not a map. The string is refused even though it holds a
    // digit.
    panel_.sendToHost(QVariantMap{{"action", 7}});
    panel_.sendToHost(QVariantMap{{"action", "1"}});
    panel_.sendToHost(QVariant("hello"));
    // Sent last, so its answer shows that the host has gone past the three bad messages; a total
    // of one state then means that none of them was answered.
    panel_.send(OverlayAction::hello);
    panel_.next();
    EXPECT_EQ(panel_.states.size(), 1) << "only the hello was answered";
    EXPECT_EQ(f_->recorder().state(), audio::RecorderState::idle) << "nothing was cast into an action";
    EXPECT_EQ(log.lines().filter("Overlay message ignored").size(), 3);
}

TEST_F(OverlayHostTest, SendsTheLast80LevelsOldestFirst)
{
    f_->selectNewReport();
    // One take below the limit of 80 and one above it.
    for (const int readings : {12, 120}) {
        SCOPED_TRACE(readings);
        record(readings);
        // The expectation is built from the levels the recorder itself holds, whatever it did with
        // the raw readings.
        const QList<double> levels = f_->recorder().levels();
        const OverlayPanelState state = f_->host.snapshot();
        const qsizetype expected = std::min<qsizetype>(levels.size(), 80);
        ASSERT_EQ(state.amplitudes.size(), expected);
        // With 120 levels held, the state's entry 0 must be level 40 and its entry 79 level 119;
        // with 12, the offset is 0 and the whole list is compared. The levels are narrowed to
        // float because the comparison is exact.
        for (qsizetype i = 0; i < expected; ++i)
            EXPECT_EQ(state.amplitudes.at(i), float(levels.at(levels.size() - expected + i)));
        EXPECT_EQ(state.recorderState, OverlayRecorderState::recording);
        EXPECT_TRUE(state.hasPendingRecord);
        // Without this the next record() would toggle a running take and pause it instead of
        // starting a new one.
        await(f_->dictation.cancel());
    }
    // Once the take is cancelled, its levels must be gone from the state as well.
    const OverlayPanelState idle = f_->host.snapshot();
    EXPECT_TRUE(idle.amplitudes.isEmpty());
    EXPECT_FALSE(idle.hasPendingRecord);
}

// snapshot() works the answer out from the current state, so nothing has to be presented or pushed
// between the cases.
TEST_F(OverlayHostTest, OffersTheLayoutOnlyWithATakeThatHasText)
{
    const core::ReportPtr report = f_->selectNewReport();
    struct Case {
        const char* why;
        core::ReportFormattingMode mode;
        QStringList takeTexts;
        bool expected;
    };
    using Mode = core::ReportFormattingMode;
    // A take of spaces, line breaks and tabs counts as having no text, and one take with text is
    // enough even beside an empty one. The last case has text too, so only the mode can make it
    // false.
    const Case cases[] = {
        {"no take", Mode::local, {}, false},
        {"only blank takes", Mode::local, {"", "  \n\t"}, false},
        {"a take with text", Mode::local, {"", "Pas d'anomalie."}, true},
        {"layout off", Mode::off, {"Pas d'anomalie."}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        f_->configure([&](application::AppConfig& config) { config.reportFormattingMode = c.mode; });
        // The same report serves all cases, so the takes of the previous one are removed first.
        report->transcriptions.clear();
        for (const QString& text : c.takeTexts)
            report->transcriptions << std::make_shared<core::Transcription>(
                text, text, std::nullopt, QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt);
        // Even with processed report text present: the takes decide.
        report->content = QStringLiteral("Texte du compte rendu");
        EXPECT_EQ(f_->host.snapshot().canGenerateReport, c.expected);
    }
}

TEST_F(OverlayHostTest, IsBusyWhileTheRunningJobBelongsToTheSelectedReport)
{
    const core::ReportPtr other = f_->selectNewReport(QStringLiteral("Autre"));
    // Selected second, which leaves the other report existing but no longer selected.
    const core::ReportPtr selected = f_->selectNewReport(QStringLiteral("Choisi"));
    auto job = [](const core::ReportPtr& report) {
        return std::make_shared<core::PendingFormatting>(QStringLiteral("job"), report, QStringLiteral("fr"),
                                                         core::ReportFormattingMode::local, false);
    };
    EXPECT_FALSE(f_->host.snapshot().isBusy);
    // A job is running now, but for the other report, so the panel must not look busy.
    f_->state.setCurrentOperation(job(other));
    EXPECT_FALSE(f_->host.snapshot().isBusy);
    f_->state.setCurrentOperation(job(selected));
    EXPECT_TRUE(f_->host.snapshot().isBusy);
    // Leaves no running job behind for the teardown.
    f_->state.setCurrentOperation(nullptr);
}

// The panel is not presented, so no periodic refresh runs and each next() receives the push caused
// by the delivery just before it.
TEST_F(OverlayHostTest, DeliveryResultsBecomeTransientMessages)
{
    f_->selectNewReport();
    f_->delivery.report(std::make_shared<desktop::DictationInsertionResult>(
        desktop::DictationInsertionResult{desktop::DictationInsertionStatus::delivered, "Gedit"}));
    const OverlayPanelState delivered = panel_.next();
    EXPECT_EQ(delivered.insertionMessage, f_->fr("dictationInsertDeliveredLabel", {{"app", "Gedit"}}));
    EXPECT_EQ(delivered.errorMessage, std::nullopt);

    QElapsedTimer clock;
    f_->delivery.report(desktop::targetGoneResult());
    clock.start();
    const OverlayPanelState first = panel_.next();
    const QString targetGone = f_->fr(
        desktop::dictationInsertionDescriptionKey(desktop::DictationInsertionStatus::targetGone));
    // A failure fills the error message, whereas the delivery above filled the insertion message
    // and left the error empty.
    EXPECT_EQ(first.errorMessage, targetGone);
    f_->delivery.report(desktop::notTrustedResult());
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    EXPECT_EQ(panel_.next().errorMessage,
              f_->fr(desktop::dictationInsertionDescriptionKey(desktop::DictationInsertionStatus::notTrusted)));
    // Typing stopped part-way: the panel says how much went in and that the report keeps it all.
    auto partial = std::make_shared<desktop::DictationInsertionResult>(
        desktop::DictationInsertionResult{desktop::DictationInsertionStatus::failed, "Tk"});
    // Both counts are set on a failed result, which selects the partial text with its numbers,
    // 2207 of 2573, in place of the general description of a failure.
    partial->inserted = 2207;
    partial->total = 2573;
    f_->delivery.report(partial);
    const std::optional<QString> told = panel_.next().errorMessage;
    EXPECT_EQ(told, f_->fr("dictationInsertPartialDescription", {{"count", 2207}, {"total", 2573}}));
    // The comparison with fr() would also hold if both sides gave the same wrong text, so the
    // French wording itself is checked.
    EXPECT_TRUE(told && told->startsWith("2207 caractères sur 2573 ont été insérés"))
        << told.value_or("").toStdString();
    EXPECT_TRUE(told && told->contains("Le texte entier reste dans le compte rendu"))
        << told.value_or("").toStdString();
    f_->delivery.report(desktop::notTrustedResult());
    // Restarted, because the error's time runs anew from the latest failure.
    sinceSecond.start();
    EXPECT_EQ(panel_.next().errorMessage,
              f_->fr(desktop::dictationInsertionDescriptionKey(desktop::DictationInsertionStatus::notTrusted)));
    // The insertion message goes after its 4 s, the error 5 s after the last failure.
    EXPECT_TRUE(waitUntil([&] { return !f_->host.insertionMessage(); }, 10000));
    // The deliveries follow each other quickly, so the 4 s of the insertion message end before the
    // 5 s of the last error. If the failures took 0.2 s, the message would go at about 4 s and the
    // error at about 5.2 s.
    EXPECT_TRUE(f_->host.errorMessage().has_value());
    EXPECT_TRUE(waitUntil([&] { return !f_->host.errorMessage(); }, 10000));
    // The clock starts just after the report, so it may read slightly less than the full 5 s; 100
    // ms are allowed for that.
    EXPECT_GE(sinceSecond.elapsed(), 4900);
    EXPECT_TRUE(waitUntil([&] { return !panel_.states.last().errorMessage; })) << "the clearing is pushed";
}

TEST_F(OverlayHostTest, RestoringTheMainWindowHidesThePanelAndSavesItsPositionFirst)
{
    f_->configure();
    f_->selectNewReport();
    await(f_->host.present(OverlayTrigger::hotkey));
    // Drops the "show" from present(), so that the list holds only what the command causes.
    f_->overlay.calls.clear();
    f_->overlay.position = desktop::OverlayPanelPosition{40.0, 50.0};
    panel_.send(OverlayAction::restoreMainWindow);
    ASSERT_TRUE(waitUntil([&] { return f_->mainWindow.isVisible(); }));
    // Checked without a further wait: both calls must have been made by the time the main window
    // is seen.
    EXPECT_EQ(f_->overlay.calls, (QStringList{"getPosition", "hide"}));
    EXPECT_FALSE(f_->host.shown());
    EXPECT_EQ(f_->state.appConfig().value()->overlayX, 40.0);
}

// The host accepts a drag without having been presented, which keeps the recorded calls down to
// those of the drag.
TEST_F(OverlayHostTest, ADragIsFollowedBySavingThePosition)
{
    f_->configure();
    f_->selectNewReport();
    f_->overlay.position = desktop::OverlayPanelPosition{700.0, 20.0};
    panel_.send(OverlayAction::startDrag);
    ASSERT_TRUE(waitUntil([&] { return f_->overlay.calls.size() == 2; }));
    EXPECT_EQ(f_->overlay.calls, (QStringList{"startDrag", "getPosition"}));
    // The position is stored after the client's answer, so seeing the two calls is not enough and
    // the configuration is polled as well.
    EXPECT_TRUE(waitUntil([&] {
        const auto config = f_->state.appConfig().value();
        return config && config->overlayX == 700.0 && config->overlayY == 20.0;
    }));
    // No answer, nothing saved.
    f_->overlay.position.reset();
    f_->overlay.calls.clear();
    panel_.send(OverlayAction::startDrag);
    ASSERT_TRUE(waitUntil([&] { return f_->overlay.calls.size() == 2; }));
    // The client answered nullopt this time, so the coordinates of the first drag must still be
    // there.
    EXPECT_EQ(f_->state.appConfig().value()->overlayX, 700.0);
}

// Goes through two takes: one started, paused and discarded, the other started and sent to
// transcription without a pause.
TEST_F(OverlayHostTest, TheCommandsDriveTheDictation)
{
    f_->selectNewReport();
    f_->setModelReady(true);
    // A take can enter and leave the queue between two polls, so the largest size is noted at each
    // change instead of reading the queue later.
    int queuedTakes = 0;
    QObject::connect(&f_->state, &application::AppState::operationQueueChanged,
                     [&] { queuedTakes = std::max(queuedTakes, int(f_->queuedTakes().size())); });
    panel_.send(OverlayAction::toggleRecording);
    EXPECT_TRUE(waitUntil([&] {
        return !panel_.states.isEmpty() && panel_.states.last().recorderState == OverlayRecorderState::recording;
    }));
    mic_->emitChunk(QByteArray(16000, '\0'));
    // The same command as before: on a running recorder it pauses the take and keeps it pending.
    panel_.send(OverlayAction::toggleRecording);
    EXPECT_TRUE(waitUntil([&] { return panel_.states.last().recorderState == OverlayRecorderState::paused; }));
    EXPECT_TRUE(panel_.states.last().hasPendingRecord);
    // Discarding works from the paused state, with no need to resume first.
    panel_.send(OverlayAction::discard);
    EXPECT_TRUE(waitUntil([&] { return panel_.states.last().recorderState == OverlayRecorderState::idle; }));
    EXPECT_FALSE(panel_.states.last().hasPendingRecord);
    EXPECT_EQ(queuedTakes, 0) << "a discarded take is not queued";

    panel_.send(OverlayAction::toggleRecording);
    EXPECT_TRUE(waitUntil([&] { return panel_.states.last().recorderState == OverlayRecorderState::recording; }));
    mic_->emitChunk(QByteArray(16000, '\0'));
    panel_.send(OverlayAction::transcribe);
    EXPECT_TRUE(waitUntil([&] { return panel_.states.last().recorderState == OverlayRecorderState::idle; }));
    // The first take added nothing, so a maximum of 1 stands for the second one.
    EXPECT_TRUE(waitUntil([&] { return queuedTakes == 1; })) << "the take went to the queue";
}

TEST_F(OverlayHostTest, ARecordingErrorIsShownAsAnError)
{
    f_->selectNewReport();
    // With no device to record from, the toggle ends in an error instead of a take.
    mic_->devices.clear();
    panel_.send(OverlayAction::toggleRecording);
    const OverlayPanelState state = panel_.next();
    EXPECT_EQ(state.errorMessage, f_->fr(QStringLiteral("errorMicrophone_noDevice")));
    // The failed start must not leave the panel showing a recording.
    EXPECT_EQ(state.recorderState, OverlayRecorderState::idle);
}

// The fixture's destructor disposes of the host again in TearDown, so a second dispose() has to be
// harmless.
TEST_F(OverlayHostTest, DisposingRemovesTheHostsNameAndHidesThePanel)
{
    await(f_->host.dispose());
    // With the name gone, a panel that looks for the host finds no port to send to.
    EXPECT_FALSE(engine::PortRegistry::instance().lookupPortByName(OverlayHost::hostPortName).has_value());
    EXPECT_EQ(f_->overlay.calls, QStringList{"hide"}) << "hidden even when it was not shown";
}

} // namespace
