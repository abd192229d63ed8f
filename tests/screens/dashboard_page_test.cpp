/*
 * Drives the dashboard page in a real window and checks both what appears on screen and which
 * actions reach the application. SetUp builds an application state, a notice list, a scaffold and
 * a dialogs object, hands the last two to the QML page as context properties, and shows the
 * window. Tests then change the state or send mouse and key events, and wait for items found by
 * object name. The report actions are replaced by recorders that note their arguments in the
 * fixture, so a test reads what was asked for without any storage.
 */
#include "app/application/app_state.h"
#include "app/core/app_notices.h"
#include "app/core/pending_operation.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_scaffold.h"
#include "app/screens/dashboard/report_dialogs.h"
#include "app/screens/shell/app_shortcuts.h"
#include "app/storage/database_error.h"
#include "app/storage/report_service.h"
#include "support/qml_fixture.h"
#include "window_driver.h"

#include <QQmlContext>

using namespace parlavox;
using namespace parlavox::screens;
using parlavox::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// The id is the title with "id-" before it, so "Beta" becomes "id-Beta" and its rail row is found
// as "railRow:report:id-Beta". Titles must therefore differ within a test. The takes share one id
// and last 12 s each; `takes` sets only how many there are.
core::ReportPtr reportCreated(const QString& title, const QDateTime& createdAt, int takes = 0)
{
    auto report = std::make_shared<core::Report>(QStringLiteral("id-") + title, title, QString(), QString(), QString(),
                                                 createdAt, createdAt, createdAt);
    for (int i = 0; i < takes; ++i)
        report->transcriptions.append(std::make_shared<core::Transcription>(
            QStringLiteral("take"), QStringLiteral("take"), std::chrono::microseconds(12s),
            QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt));
    return report;
}

} // namespace

// The dashboard page in a real window: the rail, notices, queue bar and panel, first-run card
// and dialogs, driven with mouse and key events.
class DashboardPageTest : public QmlFixture {
protected:
    // The order matters: the base class comes first because the engine is used right after it, and
    // the import, the configuration and both context properties must be in place before the page
    // that reads them is loaded.
    void SetUp() override
    {
        QmlFixture::SetUp();
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        translator_ = kit::Translator::forEngine(engine_.get());
        translator_->setLocaleTag(QStringLiteral("en"));
        application::AppConfig config;
        // With this on, a new report asked for by the shortcut opens the title question first. The
        // shortcut test relies on it and turns it off for its last check.
        config.askTitleOnCreate = true;
        state_.setAppConfig(state_.appConfig().loaded(config));

        DashboardPageActions actions;
        // The recorders finish without ever suspending, so an entry in the list means that the
        // page or a dialog really made the call.
        actions.addReport = [this](QString title) -> QCoro::Task<> {
            added_ << title;
            co_return;
        };
        actions.deleteReport = [this](std::optional<QString> id) -> QCoro::Task<> {
            // A deletion without an id is recorded as "<selected>", which keeps it apart from one
            // that names its report.
            deleted_ << id.value_or(QStringLiteral("<selected>"));
            co_return;
        };
        actions.exportReportArchive = [this] { exported_ = true; };
        scaffold_ = std::make_unique<DashboardScaffold>(state_, notices_, *translator_);
        dialogs_ = std::make_unique<ReportDialogs>(state_, *translator_, std::move(actions));
        // The context holds plain pointers, so the scaffold and the dialogs must outlive the page;
        // TearDown keeps to that order.
        engine_->rootContext()->setContextProperty(QStringLiteral("testScaffold"), scaffold_.get());
        engine_->rootContext()->setContextProperty(QStringLiteral("testDialogs"), dialogs_.get());
        resizeWindow(1100, 720);
        // The page has the same size as the window, so fixed points in window coordinates, such as
        // (700, 400) in the deletion test, fall on the page.
        page_ = load(
            QStringLiteral("DashboardPage { width: 1100; height: 720; scaffold: testScaffold; dialogs: testDialogs }"));
        ASSERT_NE(page_, nullptr);
        // The main window's chords, which the root view puts around every page.
        engine_->rootContext()->setContextProperty(QStringLiteral("testShortcuts"),
                                                   AppShortcuts::forEngine(engine_.get()));
        ASSERT_NE(load(QStringLiteral("AppShortcuts { shortcuts: testShortcuts }")), nullptr);
        show();
        // Key events go to the focused item of an active window. Stopping here when activation
        // fails avoids misleading failures in the typing tests.
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    void TearDown() override
    {
        // The page goes first because its bindings read the dialogs and the scaffold. These follow
        // in the reverse order of their creation, and the engine's fixture is taken down last.
        items_.clear();
        dialogs_.reset();
        scaffold_.reset();
        QmlFixture::TearDown();
    }

    // Expects the newest report first, since the first one becomes the selected report. An empty
    // list marks the reports as loaded but leaves the selection as it was.
    void setReports(QList<core::ReportPtr> reports)
    {
        // Lives until the end of the function, so both state changes below fall within it.
        application::StateAction action;
        // Taken before the list is moved away on the next line.
        const core::ReportPtr newest = reports.isEmpty() ? nullptr : reports.first();
        state_.setReports(state_.reports().loaded(std::move(reports)));
        if (newest) state_.setSelectedReport(state_.selectedReport().loaded(newest));
    }

    parlavox::testing::WindowDriver ui() { return parlavox::testing::WindowDriver(window_.get()); }
    // Types ASCII text into the window's focused item, one key at a time.
    void typeText(const QString& text)
    {
        // A character outside Latin-1 turns into 0 here and would not be typed, which is why the
        // search test enters "coe" and not "cœ".
        for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    }
    // Switches the theme scope and waits until the 90 ms colour transitions are over.
    void setLook(kit::PxBrightness brightness, double scale)
    {
        theme().setScope(brightness, scale);
        settle();
    }
    // Waits by the clock and not for a condition, so it also serves where a test must show that
    // something does not happen. The 200 ms cover both the colour transitions and the dialog
    // fades.
    void settle()
    {
        // Dialogs fade in and out in 120 ms.
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() > 200; });
    }

    // Declared before the scaffold and the dialogs that are built from them, so they are destroyed
    // after them.
    application::AppState state_;
    core::AppNotices notices_;
    kit::Translator* translator_ = nullptr;
    std::unique_ptr<DashboardScaffold> scaffold_;
    std::unique_ptr<ReportDialogs> dialogs_;
    // Not owned. Clearing `items_` destroys the page, and a test that does so must load it again
    // before using this pointer.
    QQuickItem* page_ = nullptr;
    // One entry is added for each call, so comparing the whole list also proves that the action
    // ran just once.
    QStringList added_;
    QStringList deleted_;
    bool exported_ = false;
};

TEST_F(DashboardPageTest, FirstRunCardWhileThereAreNoReports)
{
    EXPECT_NE(ui().find(QStringLiteral("firstRunCard")), nullptr) << "still loading: the first-run card";
    setReports({});
    EXPECT_NE(ui().find(QStringLiteral("firstRunCard")), nullptr);
    EXPECT_EQ(ui().find(QStringLiteral("railSearch")), nullptr) << "no search field without reports";
    EXPECT_EQ(ui().find(QStringLiteral("queueStatusBar")), nullptr) << "no status bar with an empty queue";

    // The configuration asks for titles, yet this button creates the report at once under the
    // default title: no dialog is answered before the entry is awaited.
    ui().click(ui().find(QStringLiteral("firstRunRecord")));
    ASSERT_TRUE(waitUntil([&] { return !added_.isEmpty(); }));
    EXPECT_EQ(added_, QStringList{QStringLiteral("New report")});
}

TEST_F(DashboardPageTest, TypingInTheSearchFiltersTheRail)
{
    const QDateTime now = QDateTime::currentDateTime();
    setReports({reportCreated(QStringLiteral("Cœur"), now), reportCreated(QStringLiteral("Genou"), now.addSecs(-60))});
    QQuickItem* search = ui().waitFor(QStringLiteral("railSearch"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(ui().find(QStringLiteral("firstRunCard")), nullptr);
    ui().click(search);
    // Matches "Cœur" although the case differs and the ligature is typed as two letters.
    typeText(QStringLiteral("coe"));
    // The rail has one row more than it has reports: two reports give 3 rows and the single match
    // gives 2. Without a match the extra row goes too, which gives 0.
    ASSERT_TRUE(waitUntil([&] { return scaffold_->rail()->rowCount() == 2; }));
    EXPECT_EQ(scaffold_->rail()->query(), QStringLiteral("coe"));
    EXPECT_NE(ui().find(QStringLiteral("railRow:report:id-Cœur")), nullptr);
    // The row count comes from the model, while this looks for the item on screen, which may go a
    // little later.
    EXPECT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("railRow:report:id-Genou")) == nullptr; }));

    // Added to the text already in the field, so the query is now "coex".
    typeText(QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return scaffold_->rail()->rowCount() == 0; }));
    saveToGallery(QStringLiteral("dashboard_rail_no_matches_light_m"));

    // The field came with the first reports; its clear button comes with the first letter.
    QQuickItem* clear = ui().waitFor(QStringLiteral("railSearchClear"));
    ASSERT_NE(clear, nullptr) << "no way to clear the search";
    ui().click(clear);
    // Back to the two reports and the extra row: clearing must restore the rail as well as empty
    // the field.
    ASSERT_TRUE(waitUntil([&] { return scaffold_->rail()->rowCount() == 3; }));
    EXPECT_EQ(scaffold_->rail()->query(), QString());
    EXPECT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("railSearchClear")) == nullptr; }));
}

TEST_F(DashboardPageTest, RightClickDeletesAReportOnlyAfterConfirmation)
{
    const QDateTime now = QDateTime::currentDateTime();
    setReports({reportCreated(QStringLiteral("Alpha"), now), reportCreated(QStringLiteral("Beta"), now.addSecs(-60))});
    QQuickItem* row = ui().waitFor(QStringLiteral("railRow:report:id-Beta"));
    ASSERT_NE(row, nullptr);

    // Barrier: nothing deleted.
    ui().click(row, {-1, -1}, Qt::RightButton);
    // Gives the popover time to open, so that the next click meets it and not the bare page.
    settle();
    // A click elsewhere must dismiss the popover without choosing its item.
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 400));
    settle();
    EXPECT_TRUE(deleted_.isEmpty());

    ui().click(row, {-1, -1}, Qt::RightButton);
    settle();
    saveToGallery(QStringLiteral("dashboard_rail_delete_popover_light_m"));
    // The popover's only item sits at the pointer.
    const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    // The popover opens at the middle of the row, where the right click landed. For a row centred
    // on (150, 200) this clicks (170, 215), just inside the item. A change to the popover's
    // placement or padding can make the click miss.
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 15));
    QQuickItem* accept = ui().waitFor(QStringLiteral("confirmAccept"));
    ASSERT_NE(accept, nullptr);
    settle();
    saveToGallery(QStringLiteral("dashboard_dialog_confirm_delete_light_m"));
    // The confirmation stays open through both theme changes, and the button found before them is
    // clicked afterwards.
    setLook(kit::PxBrightness::dark, 1.0);
    saveToGallery(QStringLiteral("dashboard_dialog_confirm_delete_dark_m"));
    setLook(kit::PxBrightness::light, 1.0);
    EXPECT_TRUE(deleted_.isEmpty()) << "nothing before the confirmation";
    ui().click(accept);
    ASSERT_TRUE(waitUntil([&] { return !deleted_.isEmpty(); }));
    // Alpha is the selected report, so the explicit id shows that the deletion follows the row
    // that was clicked and not the selection.
    EXPECT_EQ(deleted_, QStringList{QStringLiteral("id-Beta")});
}

TEST_F(DashboardPageTest, NewReportShortcutAsksForATitle)
{
    setReports({reportCreated(QStringLiteral("Alpha"), QDateTime::currentDateTime())});
    struct Case {
        const char* why;
        QString typed;
        const char* button;
        QString created;
    };
    // Both buttons end in a creation. An empty title, or one that is empty once trimmed, falls
    // back to "New report"; otherwise only the outer spaces go, so "  Genou droit " becomes "Genou
    // droit".
    const Case cases[] = {
        {"skip keeps the default title", QString(), "createReportSkip", QStringLiteral("New report")},
        {"spaces only keep the default title", QStringLiteral("   "), "createReportConfirm",
         QStringLiteral("New report")},
        {"a typed title is trimmed", QStringLiteral("  Genou droit "), "createReportConfirm",
         QStringLiteral("Genou droit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        added_.clear();
        // The round before left the focus in a dialog that has closed, so the page takes it back
        // before the chord is sent.
        page_->forceActiveFocus();
        QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
        QQuickItem* field = ui().waitFor(QStringLiteral("createReportTitle"));
        ASSERT_NE(field, nullptr);
        settle();
        // True for one case only, so each picture is taken once and shows the empty field. The
        // scale returns to 1.0 before the buttons are used.
        if (c.typed.isEmpty()) {
            saveToGallery(QStringLiteral("dashboard_dialog_create_report_light_m"));
            setLook(kit::PxBrightness::dark, 1.15);
            saveToGallery(QStringLiteral("dashboard_dialog_create_report_dark_l"));
            setLook(kit::PxBrightness::light, 0.9);
            saveToGallery(QStringLiteral("dashboard_dialog_create_report_light_s"));
            setLook(kit::PxBrightness::light, 1.0);
        }
        typeText(c.typed);
        ui().click(ui().find(QString::fromLatin1(c.button)));
        ASSERT_TRUE(waitUntil([&] { return !added_.isEmpty(); }));
        EXPECT_EQ(added_, QStringList{c.created});
        // The old field must be gone before the next round, whose wait would otherwise find it and
        // type into a closing dialog.
        ASSERT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("createReportTitle")) == nullptr; }));
    }

    // While the report store cannot be opened, the creation goes straight to its refusal: no
    // title is asked for a report that will not be made.
    state_.setReportStore({false, core::AppError(storage::database_error::keychainUnavailable, QString())});
    added_.clear();
    page_->forceActiveFocus();
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !added_.isEmpty(); }));
    // A title question that came late would still have time to appear before its absence is
    // checked.
    settle();
    EXPECT_EQ(ui().find(QStringLiteral("createReportTitle")), nullptr);
    // Makes the store available again, so that only the disabled shortcuts can explain the silence
    // checked below.
    state_.setReportStore({});

    // Shortcuts off (the root view follows the setting): the chord does nothing.
    application::AppConfig config;
    // With the title question on, the list would stay empty even if the chord still worked. With
    // it off, a working chord would create a report at once and be noticed.
    config.askTitleOnCreate = false;
    state_.setAppConfig(state_.appConfig().loaded(config));
    AppShortcuts::forEngine(engine_.get())->setEnabled(false);
    added_.clear();
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(added_.isEmpty());
}

TEST_F(DashboardPageTest, QueueBarCountsAndItsPanelFollowsTheQueue)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The queue mixes three kinds of operation over two reports, so the panel has to describe each
    // kind.
    const auto a = reportCreated(QStringLiteral("Alpha"), now, 2);
    const auto b = reportCreated(QStringLiteral("Beta"), now.addSecs(-60), 1);
    setReports({a, b});
    auto running = std::make_shared<core::PendingFormatting>(QStringLiteral("j1"), a, QStringLiteral("en"),
                                                             core::ReportFormattingMode::local, false);
    auto second = std::make_shared<core::PendingRetranscription>(QStringLiteral("j2"), b, QStringLiteral("en"),
                                                                 QStringLiteral("t"), true);
    auto third = std::make_shared<core::PendingTranscription>(
        QStringLiteral("j3"), b, QStringLiteral("en"), QStringLiteral("/x.wav"), std::nullopt, std::nullopt, true);
    state_.appendOperation(running);
    state_.appendOperation(second);
    state_.appendOperation(third);
    // Appending only puts an operation in the queue; the running one is named separately. The bar
    // text is the difference: 3 in the queue less 1 running leaves 2 waiting.
    state_.setCurrentOperation(running);
    QQuickItem* chip = ui().waitFor(QStringLiteral("queueChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(scaffold_->queue()->queueText(), QStringLiteral("1 running · 2 waiting"));
    ui().click(chip);
    ASSERT_NE(ui().waitFor(QStringLiteral("queuePanel")), nullptr);
    settle();
    // The panel's subtitle counts the running operation together with the waiting ones.
    EXPECT_EQ(scaffold_->queue()->panelSubtitle(), QStringLiteral("3 operations in the queue"));
    saveToGallery(QStringLiteral("dashboard_queue_panel_light_m"));
    setLook(kit::PxBrightness::dark, 0.9);
    saveToGallery(QStringLiteral("dashboard_queue_panel_dark_s"));
    setLook(kit::PxBrightness::dark, 1.15);
    saveToGallery(QStringLiteral("dashboard_queue_panel_dark_l"));

    // It follows the queue while open.
    state_.removeOperation(running);
    // The finished operation has left the queue and the next takes its place, so 2 remain: 1
    // running and 1 waiting.
    state_.setCurrentOperation(second);
    ASSERT_TRUE(waitUntil([&] { return scaffold_->queue()->count() == 2; }));
    EXPECT_EQ(scaffold_->queue()->queueText(), QStringLiteral("1 running · 1 waiting"));
}

TEST_F(DashboardPageTest, ClosingNoticesRevealsTheOnesBehind)
{
    setReports({reportCreated(QStringLiteral("Alpha"), QDateTime::currentDateTime())});
    // Three notices are stacked and the last one added is in front. The `seconds` argument fills
    // the "4 s" in the text expected below.
    notices_.pushError(QStringLiteral("errorTranscriptionLoopedTitle"),
                       QStringLiteral("errorTranscriptionLoopedDescription"), {{QStringLiteral("seconds"), 4}});
    notices_.pushInfo(QStringLiteral("errorSettingsResetTitle"), QString());
    scaffold_->notice()->showNotice(QStringLiteral("Exported."), DashboardNoticeRow::Tone::info);
    QQuickItem* close = ui().waitFor(QStringLiteral("dashboardNoticeClose"));
    ASSERT_NE(close, nullptr);
    saveToGallery(QStringLiteral("dashboard_notice_light_m"));
    EXPECT_EQ(scaffold_->notice()->message(), QStringLiteral("Exported."));

    // The order in which closing uncovers them. A notice with a description reads as title, full
    // stop, description; one without shows its title alone.
    const QStringList expected = {
        QStringLiteral("Settings reset"),
        QStringLiteral("Repetitive transcription. A 4 s loop was removed from the transcription.")};
    for (const QString& message : expected) {
        // The same button serves each time: the row stays in place and only its content changes
        // until the last notice is closed.
        ui().click(close);
        ASSERT_TRUE(waitUntil([&] { return scaffold_->notice()->message() == message; })) << message.toStdString();
    }
    // The tone must change with the message: the front notice was an info, the one left is an
    // error.
    EXPECT_EQ(scaffold_->notice()->tone(), int(DashboardNoticeRow::Tone::error));
    ui().click(close);
    ASSERT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("dashboardNotice")) == nullptr; }));
}

// Every error code that can reach the notice row (a load that failed) or the report store's
// banner is shown as text in each of the five languages, never as its key; while the banner
// says it, no notice below says it again.
TEST_F(DashboardPageTest, ErrorsReachBannersAsTextInEveryLanguage)
{
    QStringList codes = storage::database_error::codes;
    // The fallback code for unrecognised errors is not taken from the database list, so it is
    // added to be checked as well.
    codes.prepend(core::AppError::unknownCode);
    // What must not show up in a text: every code, and the two title keys. A missing translation
    // would leave one of them visible.
    const QStringList keys = codes
        + QStringList{storage::ReportService::loadFailureTitleKey, QStringLiteral("reportStoreUnavailableTitle")};
    for (const QString& language : kit::TranslationCatalog::languages()) {
        translator_->setLocaleTag(language);
        for (const QString& code : codes) {
            SCOPED_TRACE((language + QLatin1Char(' ') + code).toStdString());
            // The previous round left the store unavailable, and its banner would keep the notice
            // row hidden.
            state_.setReportStore({});
            notices_.pushError(storage::ReportService::loadFailureTitleKey, code);
            ASSERT_NE(ui().waitFor(QStringLiteral("dashboardNotice")), nullptr);
            // Read now, because the row disappears as soon as the banner gives the same reason.
            const QString noticed = ui().find(QStringLiteral("dashboardNotice"))->property("message").toString();
            // The same code is now the store's own error, so the banner and the notice have one
            // reason between them.
            state_.setReportStore({false, core::AppError(code, QStringLiteral("detail"))});
            ASSERT_NE(ui().waitFor(QStringLiteral("reportStoreBanner")), nullptr);
            EXPECT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("dashboardNotice")) == nullptr; }))
                << "the reason is said twice";
            const QString shown[] = {ui().find(QStringLiteral("reportStoreBanner"))->property("message").toString(),
                                     noticed};
            for (const QString& text : shown) {
                EXPECT_FALSE(text.trimmed().isEmpty());
                for (const QString& key : keys) EXPECT_FALSE(text.contains(key)) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("app.error"))) << text.toStdString();
            }
            // One picture is enough; the other rounds are checked by their text.
            if (language == QLatin1String("fr") && code == storage::database_error::keychainUnavailable)
                saveToGallery(QStringLiteral("dashboard_store_unavailable_fr_light_m"));
        }
    }
    state_.setReportStore({});
    EXPECT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("reportStoreBanner")) == nullptr; }));
}

// The notices that gave the closed report store as their reason go once it opens; the others
// stay.
TEST_F(DashboardPageTest, NoticesOfTheUnavailableReportStoreGoWhenItOpens)
{
    const QString code = storage::database_error::keychainUnavailable;
    // The only notice here that has nothing to do with the store, and so the one that must
    // survive.
    notices_.pushInfo(QStringLiteral("errorSettingsResetTitle"), QString());
    state_.setReportStore({false, core::AppError(code, QStringLiteral("detail"))});
    notices_.pushError(storage::ReportService::loadFailureTitleKey, code); // the start's load
    notices_.pushError(QStringLiteral("hotkeyErrorTitle"), code);          // a hot-key dictation refused
    // This message carries the translated text alone, without the code, and must go all the same.
    scaffold_->notice()->showNotice(translator_->translateKey(code), DashboardNoticeRow::Tone::error); // the page's
    ASSERT_NE(ui().waitFor(QStringLiteral("reportStoreBanner")), nullptr);
    ASSERT_NE(ui().waitFor(QStringLiteral("dashboardNotice")), nullptr);

    state_.setReportStore({});
    EXPECT_TRUE(waitUntil([&] { return ui().find(QStringLiteral("reportStoreBanner")) == nullptr; }));
    // The list held three notices, and the page's own message was shown in front of them. The two
    // with the store's code and that message are gone, which leaves one in the list and its title
    // in the row.
    EXPECT_EQ(scaffold_->notice()->message(), QStringLiteral("Settings reset"));
    EXPECT_EQ(notices_.notices().size(), 1);
}

TEST_F(DashboardPageTest, MoreActionsMenuRunsTheChoice)
{
    setReports({reportCreated(QStringLiteral("Alpha"), QDateTime::currentDateTime())});
    dialogs_->showReportActions();
    QQuickItem* exportRow = ui().waitFor(QStringLiteral("reportActionExport"));
    ASSERT_NE(exportRow, nullptr);
    settle();
    saveToGallery(QStringLiteral("dashboard_report_actions_light_m"));
    ui().click(exportRow);
    // Exporting runs straight from the menu, with no question in between.
    ASSERT_TRUE(waitUntil([&] { return exported_; }));

    // Delete asks first.
    dialogs_->showReportActions();
    ui().click(ui().waitFor(QStringLiteral("reportActionDelete")));
    QQuickItem* cancel = ui().waitFor(QStringLiteral("confirmCancel"));
    ASSERT_NE(cancel, nullptr);
    settle();
    // Cancelling has no visible result to wait for, so the time is given for a wrong deletion to
    // be recorded before the check.
    ui().click(cancel);
    settle();
    EXPECT_TRUE(deleted_.isEmpty());
}

// Fault: a dialog outlived the page that opened it, over the next page or the closed window,
// its bindings reading a page that was gone.
TEST_F(DashboardPageTest, DialogsEndWithThePageThatOpenedThem)
{
    // `open` brings the dialog up and `shown` names an item inside it, whose presence tells
    // whether the dialog is on screen.
    struct Case {
        const char* why;
        std::function<void()> open;
        const char* shown;
    };
    const Case cases[] = {
        {"the confirmation", [this] { dialogs_->confirmDeleteReport(QStringLiteral("id-Alpha")); }, "confirmAccept"},
        {"the title question", [this] { dialogs_->createReportFromShortcut(); }, "createReportTitle"},
        {"the actions menu", [this] { dialogs_->showReportActions(); }, "reportActionDelete"},
        {"the queue panel", [this] { ui().click(ui().waitFor(QStringLiteral("queueChip"))); }, "queuePanel"},
    };
    // The two ways a page can end are each tried with the four dialogs, which makes eight rounds.
    struct Leave {
        const char* why;
        std::function<void()> leave;
    };
    const Leave leaves[] = {
        {"another page is shown over it", [this] { page_->setVisible(false); }},
        {"it is destroyed", [this] { items_.clear(); }},
    };
    for (const Leave& l : leaves) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.why) + ": " + c.why);
            // After a round that destroyed the page there is nothing to show, so it is loaded
            // again over the same scaffold and dialogs.
            if (items_.empty()) {
                page_ = load(QStringLiteral(
                    "DashboardPage { width: 1100; height: 720; scaffold: testScaffold; dialogs: testDialogs }"));
                ASSERT_NE(page_, nullptr);
            }
            // Undoes the hiding done by the round before.
            page_->setVisible(true);
            const auto report = reportCreated(QStringLiteral("Alpha"), QDateTime::currentDateTime(), 1);
            setReports({report});
            // The queue panel is reached through the queue chip, so each round needs an operation
            // in the queue.
            auto job = std::make_shared<core::PendingFormatting>(QStringLiteral("j1"), report, QStringLiteral("en"),
                                                                 core::ReportFormattingMode::local, false);
            state_.appendOperation(job);
            state_.setCurrentOperation(job);
            c.open();
            ASSERT_NE(ui().waitFor(QString::fromLatin1(c.shown)), nullptr);
            settle();

            l.leave();
            EXPECT_TRUE(waitUntil([&] { return ui().find(QString::fromLatin1(c.shown)) == nullptr; }));
            // An item that cannot be found does not prove that its dialog ended. Every route under
            // the window is therefore asked as well, since one left open could lie over the next
            // page.
            EXPECT_TRUE(waitUntil([&] {
                const auto routes = window_->contentItem()->findChildren<kit::PxDialogRoute*>();
                return std::none_of(routes.begin(), routes.end(), [](auto* route) { return route->isOpen(); });
            })) << "no route left open";
            settle();
            // None of the records is reset in this test, so an action set off by leaving in any
            // round shows here or in a later one.
            EXPECT_TRUE(added_.isEmpty());
            EXPECT_TRUE(deleted_.isEmpty());
            EXPECT_FALSE(exported_);
            // The next round appends an operation with the same id, so this one must leave the
            // queue and stop being the current one.
            state_.removeOperation(job);
            state_.setCurrentOperation(nullptr);
        }
    }
    // The window closes with a dialog open.
    if (items_.empty()) {
        page_ = load(
            QStringLiteral("DashboardPage { width: 1100; height: 720; scaffold: testScaffold; dialogs: testDialogs }"));
        ASSERT_NE(page_, nullptr);
    }
    page_->setVisible(true);
    dialogs_->confirmDeleteReport(QStringLiteral("id-Alpha"));
    ASSERT_NE(ui().waitFor(QStringLiteral("confirmAccept")), nullptr);
    // The page goes before its window, while the confirmation is still open.
    items_.clear();
    window_.reset();
    // Delivers the events posted during the closing, so that a deletion they set off would be
    // recorded before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(deleted_.isEmpty());
}

// The page as people see it: states, themes, interface sizes and the five languages.
TEST_F(DashboardPageTest, Gallery)
{
    struct Look {
        const char* name;
        kit::PxBrightness brightness;
        double scale;
    };
    // Two themes at three scales give six looks. The name ends the picture's file name, as in
    // "dashboard_first_run_dark_l".
    const Look looks[] = {{"light_s", kit::PxBrightness::light, 0.9},  {"light_m", kit::PxBrightness::light, 1.0},
                          {"light_l", kit::PxBrightness::light, 1.15}, {"dark_s", kit::PxBrightness::dark, 0.9},
                          {"dark_m", kit::PxBrightness::dark, 1.0},    {"dark_l", kit::PxBrightness::dark, 1.15}};
    setReports({});
    for (const Look& look : looks) {
        setLook(look.brightness, look.scale);
        saveToGallery(QStringLiteral("dashboard_first_run_%1").arg(QLatin1String(look.name)));
    }
    setLook(kit::PxBrightness::light, 1.0);
    for (const QString& language : kit::TranslationCatalog::languages()) {
        translator_->setLocaleTag(language);
        saveToGallery(QStringLiteral("dashboard_first_run_light_m_%1").arg(language));
    }
    // The reports are first pictured in each look in English, then once more in each language.
    translator_->setLocaleTag(QStringLiteral("en"));

    const QDateTime now = QDateTime::currentDateTime();
    QList<core::ReportPtr> reports;
    const char* titles[] = {"Échographie abdominale", "Consultation cardiologie", "IRM genou droit",
                            "Compte rendu opératoire très long qui ne tient pas sur une ligne", "Bilan sanguin"};
    int i = 0;
    for (const char* title : titles) {
        // Each report is three days and a minute older than the one before, which keeps the newest
        // first, and has one more take: for i = 3 that is 9 days and 3 minutes back with 3 takes.
        reports << reportCreated(QString::fromUtf8(title), now.addDays(-3 * i).addSecs(-60 * i), i);
        ++i;
    }
    setReports(reports);
    auto job = std::make_shared<core::PendingFormatting>(QStringLiteral("j1"), reports[1], QStringLiteral("en"),
                                                         core::ReportFormattingMode::local, false);
    state_.appendOperation(job);
    state_.setCurrentOperation(job);
    // A second operation waits behind the running one, so the pictures show both counts in the
    // queue bar.
    state_.appendOperation(std::make_shared<core::PendingFormatting>(
        QStringLiteral("j2"), reports[2], QStringLiteral("en"), core::ReportFormattingMode::local, false));
    ASSERT_NE(ui().waitFor(QStringLiteral("queueChip")), nullptr);
    for (const Look& look : looks) {
        setLook(look.brightness, look.scale);
        saveToGallery(QStringLiteral("dashboard_reports_%1").arg(QLatin1String(look.name)));
    }
    setLook(kit::PxBrightness::light, 1.0);
    for (const QString& language : kit::TranslationCatalog::languages()) {
        translator_->setLocaleTag(language);
        saveToGallery(QStringLiteral("dashboard_reports_light_m_%1").arg(language));
    }
}
