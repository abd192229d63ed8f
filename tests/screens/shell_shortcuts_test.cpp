// The main window's keyboard shortcuts as a physician presses them: the root view with its
// modules, the dashboard mounted, then the settings route pushed over it.
#include "app/audio/recorder_session.h"
#include "app/core/app_notices.h"
#include "app/models/model_catalogue.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/editor_tab_mode.h"
#include "app/screens/shell/shell_modules.h"

#include "screens/root_view_fixture.h"
#include "support/pipe_source.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// Sends key events to the root view's window and reads their effect from the store, the router,
// the recorder and the clipboard. The set-up provides what the chords depend on: a piped
// microphone, settings that need no answer from a user, and a model marked as ready.
class ShellShortcutsTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        // A fatal failure during the set-up keeps the test body from running, so no chord is tried
        // without a microphone.
        ASSERT_TRUE(microphone_.isReady());
        startRootView();
        // Without the title question Ctrl+N creates a report at once, and the take is recorded
        // from the piped microphone, not from a device of the machine.
        auto configuring = controller().updateConfig([this](application::AppConfig& config) {
            config.inputDeviceId = microphone_.deviceId();
            config.askTitleOnCreate = false;
            config.insertIntoActiveApp = false;
            config.reportFormattingMode = core::ReportFormattingMode::local;
        });
        await(std::move(configuring));
        // A transcription model said to be ready: Enter may stop and queue a take.
        application::StateAction action;
        state().setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
        state().setLoadModelStatus(models::LoadModelStatus::ready);
    }

    // A report with dictated text, selected, on the dashboard's dictated tab.
    core::ReportPtr dictatedReport()
    {
        const core::ReportPtr report = await(controller().createReport(QStringLiteral("Genou droit")));
        // The texts are written into the shared report itself, then replaceReport hands it to the
        // store. The caller keeps the same pointer and later reads the laid-out text through it.
        report->rawContent = QStringLiteral("genou droit sans épanchement");
        report->content = QStringLiteral("Genou droit sans épanchement.");
        state().replaceReport(report);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return selectedId() == report->id; }));
        return report;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The click goes to the window, not to an item, so it takes the path of a real key press.
        // Processing events once delivers what is queued; work that takes longer still needs
        // waitUntil.
        QTest::keyClick(&engine_.view(), key, modifiers);
        QCoreApplication::processEvents();
    }

    QString selectedId()
    {
        // An empty string stands both for a selection without a value and for a value that is
        // null, so callers can compare ids without checking either.
        const core::ReportPtr selected = state().selectedReport().value().value_or(nullptr);
        return selected ? selected->id : QString();
    }
    // Zero as long as the store has no list of reports.
    qsizetype reportCount() { return state().reports().value().value_or(QList<core::ReportPtr>()).size(); }
    audio::RecorderSession& recorder() { return *state().sessionRecorder(); }
    screens::DashboardEditorController* editor()
    {
        // Looked up at each call and not kept, since a module goes when its route does. Null when
        // the dashboard has no module or it is of another type.
        auto* module = qobject_cast<screens::DashboardModule*>(router().moduleOf(screens::RootModule::dashboardPath));
        return module ? &module->editor() : nullptr;
    }

    parlavox::testing::PipeSource microphone_;
};

} // namespace

TEST_F(ShellShortcutsTest, EachChordActsOnTheDashboardAndNothingActsUnderTheSettings)
{
    const core::ReportPtr report = dictatedReport();
    ASSERT_NE(editor(), nullptr);
    window().settle();

    // Ctrl+R lays the report out: the note tab comes to the front, then holds the laid-out text.
    ASSERT_EQ(editor()->currentMode(), screens::EditorTabMode::transcription);
    press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return editor()->currentMode() == screens::EditorTabMode::llm; }));
    // Waiting for the operation to end as well keeps the next chord from being pressed while the
    // layout is still running.
    ASSERT_TRUE(waitUntil([&] { return !report->llmContent.trimmed().isEmpty() && !state().currentOperation(); }));

    // Ctrl+Shift+C copies the note on screen.
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == report->llmContent; }))
        << QGuiApplication::clipboard()->text().toStdString();

    // Ctrl+Shift+D starts a take, then pauses it; Enter stops it and queues its transcription.
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // The same chord starts or pauses depending on the recorder's state, so each state must be
    // reached before the next key: idle, recording, paused, then idle again after Enter.
    ASSERT_TRUE(waitUntil([&] { return recorder().state() == audio::RecorderState::recording; }));
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return recorder().state() == audio::RecorderState::paused; }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !recorder().currentPath().has_value(); }));
    EXPECT_EQ(recorder().state(), audio::RecorderState::idle);
    // No model is loaded: the queued take fails and says so.
    auto& notices = modules_->get<core::AppNotices>();
    // The queue must be empty before going on: the checks under the settings take an empty queue
    // as proof that no chord added to it.
    EXPECT_TRUE(waitUntil([&] { return notices.latest().has_value() && state().operationQueue().isEmpty(); }));

    // Ctrl+N creates a report (no title is asked) and selects it.
    const qsizetype before = reportCount();
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return reportCount() == before + 1; }));
    EXPECT_NE(selectedId(), report->id);

    // Ctrl+, opens the settings.
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::settingsPath; }));
    ASSERT_TRUE(window().item("settingsModal"));
    window().settle();
    // The settings lie over the dashboard, which stays on the stack as the first of the two pages.
    EXPECT_EQ(router().depth(), 2);

    // Under the settings no chord reaches the dashboard, and none opens the settings again.
    const QString selected = selectedId();
    const qsizetype reports = reportCount();
    QGuiApplication::clipboard()->clear();
    const struct {
        const char* chord;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } chords[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier},
        {"Ctrl+Shift+D", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier},
        {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+,", Qt::Key_Comma, Qt::ControlModifier},
    };
    // All six chords are pressed and the window settles before anything is compared, so a late
    // effect has time to appear. The checks describe the state they leave together.
    for (const auto& c : chords) press(c.key, c.modifiers);
    window().settle();
    for (const auto& c : chords) {
        SCOPED_TRACE(c.chord);
        EXPECT_EQ(router().currentPath(), screens::RootModule::settingsPath);
        EXPECT_EQ(router().depth(), 2);
        EXPECT_EQ(reportCount(), reports);
        EXPECT_EQ(selectedId(), selected);
        EXPECT_EQ(recorder().state(), audio::RecorderState::idle);
        EXPECT_TRUE(state().operationQueue().isEmpty());
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    }

    // Back on the dashboard the chords answer again.
    window().click("settingsClose");
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::dashboardPath; }));
    window().settle();
    press(Qt::Key_N, Qt::ControlModifier);
    // Counted from the number noted under the settings: one press here, one report more.
    EXPECT_TRUE(waitUntil([&] { return reportCount() == reports + 1; }));
}

TEST_F(ShellShortcutsTest, WithShortcutsOffNoChordActs)
{
    dictatedReport();
    await(controller().setConfigField(&application::AppConfig::enableKeyboardShortcuts, false));
    // The saved setting reaches the shortcuts separately, so the chords wait until the shortcuts
    // themselves report being off.
    ASSERT_TRUE(waitUntil([&] { return !root_->shortcuts()->enabled(); }));
    window().settle();
    // Noted after the dictated report was created, so only a report made by a chord would change
    // it.
    const qsizetype reports = reportCount();
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Comma, Qt::ControlModifier);
    window().settle();
    EXPECT_EQ(reportCount(), reports);
    EXPECT_EQ(recorder().state(), audio::RecorderState::idle);
    EXPECT_EQ(router().currentPath(), screens::RootModule::dashboardPath);

    // Turned on again, they act.
    await(controller().setConfigField(&application::AppConfig::enableKeyboardShortcuts, true));
    window().settle();
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::settingsPath; }));
}

namespace {

// The root view in one of the interface's languages, with Qt's own catalogue of that language
// installed as the start installs it.
class ShellShortcutHintsTest : public parlavox::testing::RootViewFixture,
                               public ::testing::WithParamInterface<const char*> {};

} // namespace

// The expected chords are the same in each language even though Qt's own catalogue is installed:
// in German, for instance, that catalogue turns Ctrl into Strg in native key texts, which must not
// show in a hint.
TEST_P(ShellShortcutHintsTest, EveryHintOfTheDashboardReadsItsChordAlike)
{
    startRootView(QString::fromLatin1(GetParam()));
    // A fatal assertion inside startRootView leaves only that function, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Genou droit")));
    ASSERT_TRUE(waitUntil([&] {
        const core::ReportPtr selected = state().selectedReport().value().value_or(nullptr);
        return selected && selected->id == report->id;
    }));
    window().waitShown("copyNoteButton");
    window().settle();

    // Buttons carry their chord in a hint property, plain labels in their text, hence the property
    // name in each row.
    const struct {
        const char* item;
        const char* property;
        QString hint;
    } hints[] = {
        {"railNewReport", "hint", QStringLiteral("Ctrl+N")},
        {"railSettingsHint", "text", QStringLiteral("Ctrl+,")},
        {"recordHint", "text", QStringLiteral("Ctrl+Shift+D")},
        {"writeNoteButton", "hint", QStringLiteral("Ctrl+R")},
        {"copyNoteButton", "hint", QStringLiteral("Ctrl+Shift+C")},
    };
    for (const auto& h : hints) {
        SCOPED_TRACE(h.item);
        QQuickItem* item = window().item(h.item);
        ASSERT_TRUE(item);
        // A property that does not exist reads as an empty string, so a renamed one fails this
        // comparison.
        EXPECT_EQ(item->property(h.property).toString(), h.hint);
    }
}

// Each code is a run of its own with a fresh root view: five languages by five hints make 25
// comparisons.
INSTANTIATE_TEST_SUITE_P(InterfaceLanguages, ShellShortcutHintsTest, ::testing::Values("fr", "en", "de", "it", "es"));
