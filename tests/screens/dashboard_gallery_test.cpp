// The whole dashboard page, editor pane included, as people see it: its main states in both
// themes, the three interface sizes and the five languages, over the real editor controller
// and store. Each picture is built in its look from the start, so no transition is caught.

#include "screens/dashboard_editor_fixture.h"

#include "app/core/pending_operation.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_scaffold.h"
#include "app/screens/dashboard/report_dialogs.h"

#include "app/desktop/window_placement.h"
#include "app/storage/database_error.h"

#include "support/pipe_source.h"
#include "support/qml_fixture.h"
#include "support/text_fit.h"
#include "window_driver.h"

#include <QQmlContext>

namespace parlavox::screens {
namespace {

using testing::await;
using testing::waitUntil;

// The name ends the file name of each picture, so two looks of one test need different names.
struct Look {
    QString name;
    kit::PxBrightness brightness;
    double scale;
    QString language;
};

// Sizes "s" and "l" give scales of 0.9 and 1.15, and other values count as the middle size, 1.0; a
// theme other than "dark" is light. English adds no suffix: look("light", "l", "de") is named
// light_l_de, and look("dark", "m") is dark_m.
Look look(const char* theme, const char* size, const char* language = "en")
{
    const QString sizeName = QString::fromLatin1(size);
    const double scale = sizeName == u"s"_qs ? 0.9 : sizeName == u"l"_qs ? 1.15 : 1.0;
    const QString themeName = QString::fromLatin1(theme);
    QString name = themeName + u'_' + sizeName;
    if (qstrcmp(language, "en") != 0) name += u'_' + QString::fromLatin1(language);
    return {name, themeName == u"dark"_qs ? kit::PxBrightness::dark : kit::PxBrightness::light, scale,
            QString::fromLatin1(language)};
}

// Light and dark at the middle size, the small and large sizes in light, and the four other
// languages at the middle and the large size (where a longer text is cut first).
QList<Look> everyLook()
{
    // Four looks in English and two for each of the four other languages: twelve pictures per test
    // that uses them all.
    QList<Look> looks{look("light", "m"), look("dark", "m"), look("light", "s"), look("light", "l")};
    for (const char* language : {"fr", "de", "it", "es"})
        looks << look("light", "m", language) << look("light", "l", language);
    return looks;
}

class DashboardGalleryTest : public QmlFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the translator below is taken from its engine.
        QmlFixture::SetUp();
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        translator_ = kit::Translator::forEngine(engine_.get());
        application::AppConfig config;
        config.enableLiveTranscription = true;
        config.askTitleOnCreate = true;
        f.state.setAppConfig(f.state.appConfig().loaded(config));

        // Only the deletion of a take is wired. A test that confirms another dialog has to add its
        // action here first.
        DashboardPageActions actions;
        actions.deleteTake = [this](QString takeId) { return f.editor.deleteTake(takeId); };
        scaffold_ = std::make_unique<DashboardScaffold>(f.state, f.notices, *translator_);
        dialogs_ = std::make_unique<ReportDialogs>(f.state, *translator_, std::move(actions));
        // The page state's callback keeps this pointer, so the scaffold must outlive the page
        // state.
        DashboardNoticeRow* notice = scaffold_->notice();
        pageState_ = std::make_unique<DashboardPageState>(
            f.state, f.notices, f.reportsController, f.editor, f.exports,
            [notice](const QString& message, kit::PxBannerTone tone) {
                // The tone crosses between two enums by its number, so both must give the same
                // value to the same tone.
                notice->showNotice(message, DashboardNoticeRow::Tone(int(tone)));
            },
            [](QString, QString, QStringList) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // The page loaded by showPage finds its three objects under these names. The engine does
        // not own them; TearDown destroys them.
        engine_->rootContext()->setContextProperty(QStringLiteral("testScaffold"), scaffold_.get());
        engine_->rootContext()->setContextProperty(QStringLiteral("testDialogs"), dialogs_.get());
        engine_->rootContext()->setContextProperty(QStringLiteral("testPageState"), pageState_.get());
    }

    void TearDown() override
    {
        // The page goes before the objects it is bound to, and the page state before the scaffold
        // whose notice row it writes to. The base comes last, since the scaffold and dialogs use
        // the translator taken from its engine.
        items_.clear();
        pageState_.reset();
        dialogs_.reset();
        scaffold_.reset();
        QmlFixture::TearDown();
    }

    // The page alone in a window of that size, built in that look.
    void showPage(const Look& look, QSize size = {1152, 720})
    {
        // The previous page is removed before the language, theme and scale change, so only the
        // page loaded below is drawn in the new look.
        items_.clear();
        translator_->setLocaleTag(look.language);
        theme().setScope(look.brightness, look.scale);
        resizeWindow(size.width(), size.height());
        // The page gets the size of the window explicitly, so the texts are laid out for exactly
        // the size under test.
        ASSERT_NE(load(QStringLiteral("DashboardPage { width: %1; height: %2; scaffold: testScaffold;"
                                      " dialogs: testDialogs; pageState: testPageState }")
                           .arg(size.width())
                           .arg(size.height())),
                  nullptr);
        show();
        ASSERT_TRUE(waitUntil([&] { return f.state.reports().hasValue() && !f.state.reports().isLoading(); }));
    }

    // Made anew at each call, for the window as it is at that moment.
    testing::WindowDriver ui() { return testing::WindowDriver(window_.get()); }

    // Reports of a few days, the newest selected with the given takes.
    core::ReportPtr reportsWithSelected(const QStringList& takes)
    {
        // The first two reports only fill the rail, one with a take and one with a long title. An
        // empty list of takes leaves the selected report without a take.
        f.listedReport(u"Consultation cardiologie"_qs, {u"Souffle systolique."_qs});
        f.listedReport(u"Compte rendu opératoire très long qui ne tient pas sur une ligne"_qs);
        auto report = f.listedReport(u"Échographie abdominale"_qs, takes);
        f.select(report);
        return report;
    }

    // Declared before the page objects below, which are built from its state, notices and
    // controllers.
    testing::DashboardEditorFixture f;
    kit::Translator* translator_ = nullptr;
    std::unique_ptr<DashboardScaffold> scaffold_;
    std::unique_ptr<ReportDialogs> dialogs_;
    std::unique_ptr<DashboardPageState> pageState_;
};

// Every text of the page reads whole in its main states, at the three interface sizes in the
// five languages, in the smallest window the application allows.
TEST_F(DashboardGalleryTest, NoTextIsCutOrDrawnOverAnother)
{
    // The function enter runs once, before the looks of its state, and shownItem names the item
    // whose presence proves that the page got there.
    struct State {
        const char* name;
        std::function<void()> enter;
        const char* shownItem;
    };
    testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    // Set by the third state and used by the fourth, which queues jobs on this report.
    core::ReportPtr withTakes;
    // The states build on one another: each changes the same store and nothing is undone in
    // between, so their order matters. The recording and the jobs of the fourth state are still
    // there in the fifth and sixth.
    const State states[] = {
        {"first run", [] {}, "firstRunCard"},
        {"empty report",
         [&] {
             // This report stays unselected and has a take; the selected one has none, which
             // leaves the dictate card in view.
             f.listedReport(u"Consultation cardiologie"_qs, {u"Souffle systolique."_qs});
             f.select(f.listedReport(u"Échographie abdominale"_qs));
         },
         "dictateIdleCard"},
        {"report with takes",
         [&] {
             withTakes = f.listedReport(u"Scanner thoracique"_qs,
                                        {u"Foie de taille normale, contours réguliers, pas de lésion focale."_qs,
                                         u"Vésicule biliaire alithiasique. Voies biliaires non dilatées."_qs});
             f.select(withTakes);
         },
         "takeField"},
        {"recording, with jobs in the queue",
         [&] {
             // The jobs are put straight into the queue and neither is made the current one, so
             // they only have to be shown as waiting.
             f.state.appendOperation(std::make_shared<core::PendingFormatting>(
                 u"j1"_qs, withTakes, u"fr"_qs, core::ReportFormattingMode::local, false));
             f.state.appendOperation(std::make_shared<core::PendingRetranscription>(
                 u"j2"_qs, withTakes, u"fr"_qs, withTakes->transcriptions.first()->id, true));
             // The recorder listens to the test's own pipe, so the state does not depend on a
             // microphone in the machine.
             await(f.state.sessionRecorder()->start(audio::InputDevice{microphone.deviceId(), u"TestMic"_qs}, false));
         },
         "dictateRecordingPanel"},
        {"report store unavailable, with a notice",
         [&] {
             application::ReportStoreStatus store;
             store.unavailable = core::AppError(storage::database_error::keychainUnavailable);
             f.state.setReportStore(store);
             f.notices.pushError(u"errorTranscriptionFailedTitle"_qs, u"errorRecordingUnknownDescription"_qs);
         },
         "reportStoreBanner"},
        {"a rail longer than the window, with its scroll bar",
         [&] {
             QList<core::ReportPtr> reports = f.state.reports().value().value_or(QList<core::ReportPtr>());
             const QDateTime now = QDateTime::currentDateTime();
             // The day runs over 1, 3, 5 up to 59, which adds 30 reports to those of the earlier
             // states. They go into the state only, not into the database.
             for (int day = 1; day <= 60; day += 2) {
                 auto report = core::Report::newReport(u"Consultation %1"_qs.arg(day));
                 report->createdAt = report->updatedAt = report->readAt = now.addDays(-day);
                 reports.append(report);
             }
             f.state.setReports(f.state.reports().loaded(reports));
         },
         "railScrollBar"},
    };
    const QSize smallest = desktop::kMinimumWindowSize.toSize();
    // Faults are gathered over all states and looks and compared once at the end, so a single run
    // names every text that does not fit.
    QStringList faults;
    for (const State& state : states) {
        // Entered once, then drawn in 5 languages by 3 sizes: 15 pages for each state.
        state.enter();
        for (const char* language : {"fr", "en", "de", "it", "es"}) {
            for (const char* size : {"s", "m", "l"}) {
                const Look l = look("light", size, language);
                showPage(l, smallest);
                // If the expected item never appears, that itself is recorded and the look is
                // skipped: checking the texts of some other state would say nothing about this
                // one.
                if (!ui().waitFor(QString::fromLatin1(state.shownItem))) {
                    faults << QStringLiteral("%1 %2: no %3").arg(l.name, state.name, state.shownItem);
                    continue;
                }
                // Texts are checked only when the editor has no work left and the window has come
                // to rest, so that a row still changing is not taken for a fault.
                waitUntil([&] { return f.editor.isSettled(); });
                ui().settle();
                for (const QString& fault : testing::unreadableTexts(window_->contentItem()))
                    faults << QStringLiteral("%1 %2: %3").arg(l.name, state.name, fault);
            }
        }
    }
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // faults.
    EXPECT_EQ(faults, QStringList());
    for (const core::PendingOperationPtr& job : f.state.operationQueue()) f.state.removeOperation(job);
    // The path is taken before the discard, while the recorder still has it, so that a file left
    // behind can be removed.
    const std::optional<QString> take = f.state.sessionRecorder()->currentPath();
    await(f.state.sessionRecorder()->discard());
    if (take) QFile::remove(*take);
}

TEST_F(DashboardGalleryTest, EmptyReport)
{
    // The reports are made once; each look below only builds the page again over the same state.
    reportsWithSelected({});
    for (const Look& l : everyLook()) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        ASSERT_NE(ui().waitFor(u"dictateIdleCard"_qs), nullptr);
        // A report without takes must show the dictate card and no take row.
        EXPECT_EQ(ui().find(u"takeField"_qs), nullptr);
        saveToGallery(u"dashboard_empty_report_"_qs + l.name);
    }
}

TEST_F(DashboardGalleryTest, ReportWithTakes)
{
    reportsWithSelected({u"Foie de taille normale, contours réguliers, pas de lésion focale."_qs,
                         u"Vésicule biliaire alithiasique. Voies biliaires non dilatées."_qs,
                         u"Reins de taille normale sans dilatation des cavités pyélocalicielles."_qs});
    for (const Look& l : everyLook()) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        ASSERT_NE(ui().waitFor(u"takeField"_qs), nullptr);
        // The picture waits until the editor has finished its work, so that one look is not caught
        // with less on screen than another.
        ASSERT_TRUE(waitUntil([&] { return f.editor.isSettled(); }));
        saveToGallery(u"dashboard_report_takes_"_qs + l.name);
    }
}

TEST_F(DashboardGalleryTest, QueuePanelOpen)
{
    auto report = reportsWithSelected({u"Foie de taille normale."_qs});
    auto running = std::make_shared<core::PendingFormatting>(u"j1"_qs, report, u"en"_qs,
                                                             core::ReportFormattingMode::local, false);
    // The running job is both in the queue and set as the current operation; the second one only
    // waits behind it.
    f.state.appendOperation(running);
    f.state.setCurrentOperation(running);
    f.state.appendOperation(std::make_shared<core::PendingRetranscription>(u"j2"_qs, report, u"en"_qs,
                                                                           report->transcriptions.first()->id, true));
    for (const Look& l : {look("light", "m"), look("dark", "m"), look("light", "l", "de")}) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        ui().click(ui().waitFor(u"queueChip"_qs));
        ASSERT_NE(ui().waitFor(u"queuePanel"_qs), nullptr);
        saveToGallery(u"dashboard_queue_open_"_qs + l.name);
        // Escape has to close the panel, and the next look starts only once it is gone, so each
        // picture shows a panel opened in its own look.
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return ui().find(u"queuePanel"_qs) == nullptr; }));
    }
    f.state.removeOperation(running);
    f.state.setCurrentOperation(nullptr);
}

TEST_F(DashboardGalleryTest, DeleteTakeDialogOpen)
{
    reportsWithSelected({u"Foie de taille normale."_qs, u"Rate homogène."_qs});
    for (const Look& l : {look("light", "m"), look("dark", "m"), look("light", "l", "de")}) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        ui().click(ui().waitFor(u"deleteButton"_qs));
        ASSERT_NE(ui().waitFor(u"confirmAccept"_qs), nullptr);
        saveToGallery(u"dashboard_delete_take_dialog_"_qs + l.name);
        // Cancelling keeps both takes, so each look opens the dialog on the same report and the
        // count after the loop is still 2.
        ui().click(ui().waitFor(u"confirmCancel"_qs));
        ASSERT_TRUE(waitUntil([&] { return ui().find(u"confirmCancel"_qs) == nullptr; }));
    }
    EXPECT_EQ(f.editor.currentReportTakes().size(), 2) << "cancelled: nothing deleted";
}

TEST_F(DashboardGalleryTest, RecordingWithTheLivePreview)
{
    testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    // The words come from this engine, so the picture does not depend on an installed speech
    // model.
    testing::FixedWordsEngine words;
    // Set before the preview starts, because the preview finds its engine through this pointer.
    f.liveEngine = &words;
    {
        // The preview runs only when the state is ready to transcribe, so a model is selected and
        // marked as loaded without loading one.
        models::ModelDescriptor model;
        model.id = u"large-v3-turbo-q8"_qs;
        application::StateAction action;
        f.state.setSelectedModel(model);
        f.state.setLoadModelStatus(models::LoadModelStatus::ready);
    }
    reportsWithSelected({u"Foie de taille normale, contours réguliers."_qs});
    QTemporaryDir speech;
    // The text in the pictures is the engine's fixed sentence; this speech only gives the recorder
    // something to record.
    microphone.feed(testing::makeSpeechPcm(speech, u"Patient de cinquante-quatre ans, douleur thoracique."_qs));
    // One recording goes on through all the looks: the page is rebuilt around it and the recorder
    // is not restarted.
    await(f.state.sessionRecorder()->start(audio::InputDevice{microphone.deviceId(), u"TestMic"_qs}, true));
    f.live.start(u"fr"_qs);
    for (const Look& l : everyLook()) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        ASSERT_NE(ui().waitFor(u"dictateRecordingPanel"_qs), nullptr);
        // A panel without words would make an empty picture, so the wait ends only when the live
        // text is filled, with a time limit of its own.
        ASSERT_TRUE(waitUntil(
            [&] {
                QQuickItem* live = ui().find(u"liveText"_qs);
                return live && !live->property("text").toString().isEmpty();
            },
            30000));
        saveToGallery(u"dashboard_recording_live_"_qs + l.name);
    }
    // The preview ends before the recording is discarded and before the local engine it was given
    // goes out of scope.
    await(f.live.reset());
    const std::optional<QString> left = f.state.sessionRecorder()->currentPath();
    await(f.state.sessionRecorder()->discard());
    if (left) QFile::remove(*left);
}

// More reports than the rail shows: its scroll bar beside the rows, at each size and in both
// themes, and under the pointer.
TEST_F(DashboardGalleryTest, ALongRailHasAScrollBar)
{
    QList<core::ReportPtr> reports;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 80; ++i) {
        auto report = core::Report::newReport(u"Consultation %1"_qs.arg(i + 1));
        // Reports lie 7 hours apart with the newest first: the last one, at index 79, is 553 hours
        // old, about 23 days. The three dates are equal, so none of them suggests a later change
        // or reading.
        report->createdAt = report->updatedAt = report->readAt = now.addSecs(-3600LL * 7 * i);
        reports.append(report);
    }
    // The list is set in the state alone, without a database write for each of the 80 reports.
    f.state.setReports(f.state.reports().loaded(reports));
    f.select(reports.first());
    for (const Look& l : {look("light", "m"), look("dark", "m"), look("light", "s"), look("light", "l")}) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        // The bar is looked up again for each look, since showPage removes the previous page and
        // its items.
        QQuickItem* bar = ui().waitFor(u"railScrollBar"_qs);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(waitUntil([&] { return f.editor.isSettled(); }));
        saveToGallery(u"dashboard_long_rail_"_qs + l.name);
    }
    // The page of the last look, light and large, is still shown, which is why the hovered picture
    // carries that name.
    QQuickItem* bar = ui().find(u"railScrollBar"_qs);
    // The pointer goes to the middle of the bar's width, 30 below its top, converted to window
    // coordinates.
    QTest::mouseMove(window_.get(), bar->mapToScene(QPointF(bar->width() / 2, 30)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return bar->property("hovered").toBool(); }));
    saveToGallery(u"dashboard_long_rail_hovered_light_l"_qs);
}

// A title longer than the header ends in an ellipsis while it is not edited, and shows whole
// again in the field once the physician edits it.
TEST_F(DashboardGalleryTest, ALongTitleEndsInAnEllipsis)
{
    auto report = f.listedReport(u"Consultation M. Dupont - thorax, abdomen et pelvis avec injection"_qs,
                                 {u"Foie de taille normale."_qs});
    f.select(report);
    // Mostly the large size, where the least of a title fits, and one middle size in the dark
    // theme and in French.
    for (const Look& l : {look("light", "l"), look("light", "l", "de"), look("dark", "m", "fr")}) {
        SCOPED_TRACE(l.name.toStdString());
        showPage(l);
        QQuickItem* title = ui().waitFor(u"reportTitleField"_qs);
        ASSERT_NE(title, nullptr);
        // Whether the title is cut is known only after layout, so the property is polled.
        ASSERT_TRUE(waitUntil([&] { return title->property("elided").toBool(); }));
        QQuickItem* shown = ui().find(u"elidedText"_qs);
        ASSERT_NE(shown, nullptr);
        // The property is the one a QML Text sets when it had to cut its content, so this confirms
        // that the ellipsis is drawn and not only announced by the field.
        EXPECT_TRUE(shown->property("truncated").toBool());
        ASSERT_TRUE(waitUntil([&] { return f.editor.isSettled(); }));
        saveToGallery(u"dashboard_long_title_"_qs + l.name);
    }
    QQuickItem* title = ui().find(u"reportTitleField"_qs);
    // Editing starts on the page left by the last look; the cut text must then be gone and not lie
    // behind the field.
    ui().click(title);
    ASSERT_TRUE(waitUntil([&] { return !title->property("elided").toBool(); }));
    EXPECT_EQ(ui().find(u"elidedText"_qs), nullptr);
}

// The record button of the dictate panel reports a start that failed in the notice row, as the
// shortcut does.
TEST_F(DashboardGalleryTest, TheRecordButtonSaysWhyItCouldNotStart)
{
    reportsWithSelected({});
    // The recorder answers the toggle with this key, as a microphone that could not be opened
    // would.
    f.dictation.toggleAnswer = u"errorMicrophone_noDevice"_qs;
    const Look l = look("light", "m", "fr");
    showPage(l);
    ui().click(ui().waitFor(u"recordButton"_qs));
    // The expected text comes from the page's own translator, so the test holds for any wording
    // but fails if the bare key is shown.
    const QString expected = translator_->translate(u"errorMicrophone_noDevice"_qs);
    ASSERT_TRUE(waitUntil([&] { return scaffold_->notice()->message() == expected; }))
        << scaffold_->notice()->message().toStdString();
    EXPECT_EQ(scaffold_->notice()->tone(), int(DashboardNoticeRow::Tone::error));
    ASSERT_NE(ui().waitFor(u"dashboardNotice"_qs), nullptr);
    saveToGallery(u"dashboard_record_error_"_qs + l.name);
}

// A take that joins the report, dictated or imported, comes into view at the end of a long list.
TEST_F(DashboardGalleryTest, ANewTakeComesIntoView)
{
    // Eight takes, enough to push the last one out of view; the next assertion makes sure of it.
    QStringList texts;
    for (int i = 1; i <= 8; ++i)
        texts << u"Coupe %1 : parenchyme homogène, pas de lésion focale, contours réguliers."_qs.arg(i);
    auto report = reportsWithSelected(texts);
    showPage(look("light", "m"));
    ASSERT_NE(ui().waitFor(u"takeField"_qs), nullptr);
    QQuickItem* list = ui().find(u"takeList"_qs);
    ASSERT_NE(list, nullptr);
    const auto number = [&](const char* name) { return list->property(name).toDouble(); };
    // The content must exceed the list's height by more than 200, or the last row might be in view
    // without scrolling and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return number("contentHeight") > list->height() + 200; }))
        << number("contentHeight") << " in " << list->height();
    // Compared with originY and not with 0, since the content of a ListView need not begin at 0.
    ASSERT_EQ(number("contentY"), number("originY")) << "the list opens at its top";

    // The list's last row lies wholly inside the list's frame.
    const auto lastRowInView = [&] {
        QQuickItem* row = nullptr;
        const int last = list->property("count").toInt() - 1;
        // The result is null for a row the list has not created, which is usual for rows far out
        // of view and counts as not in view.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, last));
        if (!row || row->height() <= 0) return false;
        const QRectF at = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        // One pixel of tolerance on either side absorbs rounding in the positions.
        return at.top() >= -1 && at.bottom() <= list->height() + 1;
    };
    // Without this check, a list that already showed its end would pass the waits below.
    ASSERT_FALSE(lastRowInView());
    // The import's placeholder, then its take.
    auto job = std::make_shared<core::PendingTranscription>(u"import-1"_qs, report, u"fr"_qs, u"/tmp/none.wav"_qs,
                                                            std::chrono::seconds(7), std::nullopt, false);
    // The queued job counts as a row of the list: 8 takes and 1 placeholder make 9.
    f.state.appendOperation(job);
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 9 && lastRowInView(); }))
        << list->property("count").toInt() << " rows, scrolled to " << number("contentY") << " of "
        << number("contentHeight");
    // Removing the job takes the placeholder away, and the list goes back to its top, so the take
    // has to bring the list down by itself.
    f.state.removeOperation(job);
    list->setProperty("contentY", number("originY"));
    f.addTake(report, u"Rate homogène, de taille normale."_qs);
    // Adding the take changed the report object in place; replacing the report in the state is
    // what announces it to the page.
    f.state.replaceReport(report);
    // Nine rows again, now 9 takes and no placeholder.
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 9 && lastRowInView(); }));
    EXPECT_EQ(f.editor.currentReportTakes().size(), 9);
}

} // namespace
} // namespace parlavox::screens
