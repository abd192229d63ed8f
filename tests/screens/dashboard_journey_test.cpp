// The dashboard as a physician uses it: the route's page built by the dashboard's module over
// the application's real services (store, queue, encrypted database under the harness's
// keychain, whisper.cpp with the generated model, the recorder on the harness's PulseAudio
// microphone stand-in), in a real window, driven with mouse and key events only.

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/audio/take_player.h"
#include "app/core/bootstrap_config.h"
#include "app/core/preferences_store.h"
#include "app/kit/translator.h"
#include "app/models/model_catalogue.h"
#include "app/screens/dashboard/take_list_model.h"
#include "app/screens/shell/app_shortcuts.h"
#include "app/screens/shell/root_module.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "engine/method_channel.h"
#include "runner/rich_clipboard_bridge.h"
#include "runner/rich_clipboard_writer.h"
#include "screens/selected_whisper_model.h"
#include "speech/speech_fixtures.h"
#include "support/pipe_source.h"
#include "support/qml_fixture.h"
#include "window_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <zip.h>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// Four minutes, for the waits that cover a transcription and for the drain in TearDown, which may
// find one still running.
constexpr int kSpeechTimeoutMs = 240000;

// The names of a zip file's entries and the bytes of one of them.
struct ZipContents {
    // Kept in archive order, because the test compares the whole list and so checks order as well
    // as presence.
    QStringList names;
    // Stays empty when the archive has no entry called report.txt.
    QByteArray reportText;
};

// ZIP_CHECKCONS makes libzip check the archive's structure on opening, so a malformed export fails
// here. The failure is recorded with ADD_FAILURE because the ASSERT macros can't be used in a
// function that returns a value; the caller then gets empty contents and its own comparisons fail
// too.
ZipContents readZip(const QString& path)
{
    ZipContents contents;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << error;
        return contents;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // Copied into a QString because stat.name points into memory that libzip owns and that
        // goes away with the archive.
        const QString name = QString::fromUtf8(stat.name);
        contents.names << name;
        if (name != QStringLiteral("report.txt")) continue;
        // stat.size is the uncompressed length, so the buffer holds the whole text before
        // zip_fread writes into it.
        contents.reportText = QByteArray(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, contents.reportText.data(), stat.size);
        zip_fclose(file);
    }
    zip_close(archive);
    return contents;
}

} // namespace

// Gives each test its own data directory, configuration and service graph, and the real dashboard
// page in an active window. SetUp builds the module, configures it, loads the speech model and
// only then navigates; TearDown lets the work finish before it takes things apart. The helpers
// below let a test compare three views of a report: what the window shows, what the application
// state holds and what the database returns.
class DashboardJourneyTest : public QmlFixture {
protected:
    void SetUp() override
    {
        // The database and the models of this test only.
        previousDataHome_ = qgetenv("XDG_DATA_HOME");
        // Must be set before the module is built, so that paths resolved from it lie in the
        // temporary directory.
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
        // Removed here and again in TearDown, so that settings left by an interrupted run can't
        // leak in and this test's own don't leak out.
        preferences_.instance().remove(application::PrefsAppConfigRepository::preferenceKey);

        QmlFixture::SetUp();
        // The AppShortcuts snippet passed to load() below carries no import of its own, so this
        // has to be added first.
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        translator_ = kit::Translator::forEngine(engine_.get());
        // A fixed language keeps the texts on screen independent of the machine's locale. The test
        // asks this same translator for the export notice it expects.
        translator_->setLocaleTag(QStringLiteral("en"));
        runner::RichClipboardBridge::registerOn(messenger_, clipboardWriter_);
        // The last argument differs for each fixture because of the random UUID, so two tests or
        // two parallel runs never share what is kept under that name.
        root_ = std::make_unique<screens::RootModule>(bootstrap_, preferences_, configRepository_, messenger_,
                                                      QStringLiteral("parlavox-test-")
                                                          + QUuid::createUuid().toString(QUuid::WithoutBraces));
        root_->setTranslator(*translator_);
        await(controller().start());

        ASSERT_TRUE(microphone_.isReady());
        auto configuring = controller().updateConfig([this](application::AppConfig& config) {
            config.inputDeviceId = microphone_.deviceId();
            config.inputDeviceLabel = QStringLiteral("TestMic");
            config.askTitleOnCreate = true;
            config.insertIntoActiveApp = false;
            config.reportFormattingMode = core::ReportFormattingMode::local;
        });
        await(std::move(configuring));
        parlavox::testing::loadWhisperModel(root_->get<speech::TranscriptionEngines>(), state(), scratch_);

        // The route's page as the root view's page stack builds it.
        QObject::connect(&root_->router(), &screens::AppRouter::replaceStack,
                         [this](const QUrl& page, const QVariantMap& properties) {
                             QQmlComponent component(engine_.get(), page);
                             QObject* object = component.createWithInitialProperties(properties);
                             // A page that fails to build leaves page_ null, so the assertion
                             // after navigateTo ends SetUp, with the QML errors already recorded.
                             if (!object) {
                                 ADD_FAILURE() << component.errorString().toStdString();
                                 return;
                             }
                             page_ = qobject_cast<QQuickItem*>(object);
                             page_->setParentItem(window_->contentItem());
                             // The size is copied once and not bound to the window, so the window
                             // must have its final size before navigation.
                             page_->setSize(window_->contentItem()->size());
                             items_.emplace_back(page_);
                         });
        // The main window's chords, which the root view puts around every page.
        engine_->rootContext()->setContextProperty(QStringLiteral("testShortcuts"),
                                                   screens::AppShortcuts::forEngine(engine_.get()));
        ASSERT_NE(load(QStringLiteral("AppShortcuts { shortcuts: testShortcuts }")), nullptr);
        resizeWindow(1100, 760);
        show();
        window_->requestActivate();
        // Qt Quick gives items active focus only in an active window; without it the key events
        // would not reach the fields.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // A lambda connected without a context object runs directly inside the emission, so page_
        // can be checked on the next line without waiting.
        root_->router().navigateTo(screens::RootModule::dashboardPath);
        ASSERT_NE(page_, nullptr);
    }

    // GoogleTest calls this after a fatal failure in SetUp or in the test body too, so the page
    // may be missing and operations may still be running. The page goes first, then the module is
    // drained and released, so that no QML item outlives the services it shows.
    void TearDown() override
    {
        items_.clear();
        page_ = nullptr;
        if (root_) {
            waitUntil([&] { return state().operationQueue().isEmpty() && !state().currentOperation(); },
                      kSpeechTimeoutMs);
            await(root_->get<audio::TakePlayer>().stop());
            // Pending report writes must finish while the storage services still exist.
            await(root_->get<storage::ReportService>().writesSettled());
        }
        // Released before the base fixture's teardown, because the module was given a translator
        // obtained from engine_.
        root_.reset();
        QmlFixture::TearDown();
        preferences_.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        // A variable that was unset comes back as an empty one, which the XDG base directory rules
        // treat the same way.
        qputenv("XDG_DATA_HOME", previousDataHome_);
    }

    application::AppState& state() { return root_->get<application::AppState>(); }
    application::AppController& controller() { return root_->get<application::AppController>(); }
    // Null when nothing is selected and also when the state holds no value yet.
    core::ReportPtr selected() { return state().selectedReport().value().value_or(nullptr); }
    // An empty queue isn't enough, since an operation may still be current. It is also true before
    // a click has queued anything, so the tests pair it with the result they expect, such as one
    // transcription.
    bool queueIdle() { return state().operationQueue().isEmpty() && !state().currentOperation(); }
    // Flushes the write-behind before reading, so the result comes from the database and the waits
    // that poll it don't depend on the write delay.
    QList<core::ReportPtr> stored()
    {
        auto flushing = root_->get<storage::ReportService>().flush();
        await(std::move(flushing));
        return await(root_->get<storage::ReportRepository>().loadAll());
    }
    // Loads all reports on each call and returns null when the id isn't among them, which serves
    // both to wait for a report and to look at its stored takes.
    core::ReportPtr storedReport(const QString& id)
    {
        for (const auto& report : stored())
            if (report->id == id) return report;
        return nullptr;
    }

    parlavox::testing::WindowDriver ui() { return parlavox::testing::WindowDriver(window_.get()); }
    // The keys go to whichever item has focus. Keep the text within Latin-1: toLatin1 gives 0 for
    // other characters.
    void typeText(const QString& text)
    {
        for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    }
    // The text editor inside a field item.
    static QQuickItem* editorOf(QQuickItem* field)
    {
        // Matched by class name because these Qt Quick classes have no public header; inherits()
        // also accepts controls derived from them. The first match wins, and a field without an
        // editor gives null.
        for (QQuickItem* child : field->findChildren<QQuickItem*>()) {
            if (child->inherits("QQuickTextEdit") || child->inherits("QQuickTextInput")) return child;
        }
        return nullptr;
    }
    // Answers the desktop's save dialog as a user does: types the path, presses Return.
    void answerSaveDialog(const QString& path)
    {
        QFileDialog* dialog = nullptr;
        // Searches the application's own widgets, so it finds Qt's QFileDialog but not a dialog
        // drawn by the platform. A failed assertion leaves only this helper; the caller carries on
        // and fails when the file doesn't appear.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        })) << "no save dialog";
        // The object name that Qt's own file dialog gives its name field.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Selects whatever name the dialog proposes, so that the typed path replaces it instead of
        // being added to it.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
    }

    QTemporaryDir home_;
    QTemporaryDir scratch_;
    QByteArray previousDataHome_;
    parlavox::testing::PipeSource microphone_;
    core::BootstrapConfig bootstrap_;
    core::PreferencesStore preferences_;
    // Must stay declared after preferences_, which it is built from, as members are initialised in
    // declaration order.
    application::PrefsAppConfigRepository configRepository_{preferences_};
    engine::BinaryMessenger messenger_;
    runner::RichClipboardWriter clipboardWriter_;
    kit::Translator* translator_ = nullptr;
    // Declared after the objects handed to its constructor, so that it would also be destroyed
    // before them.
    std::unique_ptr<screens::RootModule> root_;
    // The page most recently built by the router connection. It is also handed to items_, so it is
    // cleared together with that list.
    QQuickItem* page_ = nullptr;
};

// One continuous story: each step works on what the step before it left behind, so moving or
// removing one changes the starting point of those after it.
TEST_F(DashboardJourneyTest, ReportFromCreationToDeletion)
{
    // No report yet: the first-run card.
    ASSERT_TRUE(waitUntil([&] { return state().reports().hasValue() && !state().reports().isLoading(); }));
    ASSERT_NE(ui().waitFor(QStringLiteral("firstRunCard")), nullptr);

    // Create a report with its title.
    page_->forceActiveFocus();
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(ui().waitFor(QStringLiteral("createReportTitle")), nullptr);
    // Typed without clicking the field first, so this also relies on the prompt giving focus to
    // its title field.
    typeText(QStringLiteral("Genou droit"));
    ui().clickShown(QStringLiteral("createReportConfirm"));
    ASSERT_TRUE(waitUntil([&] { return selected() && selected()->title == QStringLiteral("Genou droit"); }));
    // Held for the whole test. Later steps expect the application to change this same object in
    // place, while storedReport() gives what the database returned.
    const core::ReportPtr report = selected();
    ASSERT_NE(ui().waitFor(QStringLiteral("reportEditorPane")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return storedReport(report->id) != nullptr; })) << "the new report is stored";
    EXPECT_EQ(ui().waitFor(QStringLiteral("reportTitleField"))->property("text").toString(),
              QStringLiteral("Genou droit"));

    // Dictate a take from the microphone and have it transcribed.
    const QByteArray speech = parlavox::testing::makeSpeechPcm(
        scratch_, QStringLiteral("Le genou droit est sans épanchement virgule ligaments intacts point"));
    ui().clickShown(QStringLiteral("recordButton"));
    // Speech is fed only once the recorder is running, or the first words could be lost.
    ASSERT_TRUE(waitUntil([&] { return state().sessionRecorder()->state() == audio::RecorderState::recording; }));
    // The physician stops a while after the last word, the microphone hearing the quiet room.
    microphone_.feed(speech);
    ASSERT_NE(ui().waitFor(QStringLiteral("dictateRecordingPanel")), nullptr);
    // 16 kHz mono with two bytes a sample: 224000 bytes give 7000 ms, and the wait below then ends
    // at 9500 ms on the recorder's clock. Multiplying first keeps the milliseconds in the integer
    // division.
    const qint64 spokenMs = speech.size() * 1000 / (16000 * 2);
    ASSERT_TRUE(waitUntil([&] { return state().sessionRecorder()->elapsedMs() >= spokenMs + 2500; }, 60000));
    ui().clickShown(QStringLiteral("transcribeButton"));
    ASSERT_TRUE(waitUntil([&] { return queueIdle() && report->transcriptions.size() == 1; }, kSpeechTimeoutMs));
    const core::TranscriptionPtr take = report->transcriptions.first();
    // Only checks that there is text, since the exact words depend on the speech model.
    ASSERT_FALSE(take->content.trimmed().isEmpty());

    // Its text shows in the take list.
    QQuickItem* field = nullptr;
    // The field is looked up again on each poll, so the wait also copes with an item that appears
    // late or is replaced.
    ASSERT_TRUE(waitUntil([&] {
        field = ui().find(QStringLiteral("takeField"));
        return field && field->property("text").toString() == take->content;
    }));

    // One duration on the tile (measured from the stored audio once its waveform is drawn) and
    // in the rail.
    QQuickItem* list = ui().find(QStringLiteral("takeList"));
    ASSERT_NE(list, nullptr);
    const auto* takes = qobject_cast<screens::TakeListModel*>(list->property("model").value<QObject*>());
    ASSERT_NE(takes, nullptr);
    // Waits for the waveform before reading the duration, so that the tile's text is the measured
    // one.
    ASSERT_TRUE(waitUntil([&] { return takes->rowAt(0) && !takes->rowAt(0)->peaks().isEmpty(); }));
    const QString tileDuration = takes->rowAt(0)->durationText(); // "0:07"
    // Takes what follows the first colon: "0:07" gives "07", then 7, and the rail must end in " ·
    // 7 s". The minutes are dropped, so this holds for takes under a minute.
    const int seconds = tileDuration.section(u':', 1).toInt();
    EXPECT_GT(seconds, 0);
    QQuickItem* railRow = ui().find(QStringLiteral("railRow:report:") + report->id);
    ASSERT_NE(railRow, nullptr);
    EXPECT_TRUE(railRow->property("takesText").toString().endsWith(QStringLiteral(" · %1 s").arg(seconds)))
        << railRow->property("takesText").toString().toStdString() << " against " << tileDuration.toStdString();

    // Edit it: the take keeps the typed text, and the write-behind stores it.
    QQuickItem* edit = editorOf(field);
    ASSERT_NE(edit, nullptr);
    // Eight pixels below the top edge hits the first line however tall the text has grown.
    const QPoint inField = edit->mapToScene(QPointF(edit->width() / 2, 8)).toPoint();
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, inField);
    ASSERT_TRUE(waitUntil([&] { return edit->hasActiveFocus(); }));
    // Ctrl+End goes to the end of the whole text, not just the line, so the typed word is appended
    // after the last one.
    QTest::keyClick(window_.get(), Qt::Key_End, Qt::ControlModifier);
    typeText(QStringLiteral(" Revu"));
    // Checked without a wait: QTest delivers the keys synchronously, and the edit is expected to
    // reach the take at once.
    EXPECT_TRUE(take->content.endsWith(QStringLiteral(" Revu")));
    EXPECT_TRUE(take->isEdited);
    ASSERT_TRUE(waitUntil([&] {
        const core::ReportPtr back = storedReport(report->id);
        return back && back->transcriptions.size() == 1
            && back->transcriptions.first()->content.endsWith(QStringLiteral(" Revu"));
    }));

    // Play it, then stop.
    auto& player = root_->get<audio::TakePlayer>();
    ui().clickShown(QStringLiteral("playButton"));
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying(); }, 20000));
    // The same button stops playback, so this click has to land while the take is still playing;
    // the recorded silence after the speech adds to that time.
    ui().clickShown(QStringLiteral("playButton"));
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }, 20000));

    // Lay the report out with the local rules: the note tab shows the laid-out text.
    ui().clickShown(QStringLiteral("writeNoteButton"));
    ASSERT_TRUE(waitUntil([&] { return queueIdle() && !report->llmContent.trimmed().isEmpty(); }, 60000));
    QQuickItem* note = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        note = ui().find(QStringLiteral("noteField"));
        return note && note->property("text").toString() == report->llmContent;
    }));

    // Copy it.
    QGuiApplication::clipboard()->clear();
    ui().clickShown(QStringLiteral("copyNoteButton"));
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == report->llmContent; }));

    // Export it as a zip through the save dialog, and read the archive back.
    ui().clickShown(QStringLiteral("moreActionsButton"));
    ui().clickShown(QStringLiteral("reportActionExport"));
    const QString archive = scratch_.filePath(QStringLiteral("genou.zip"));
    answerSaveDialog(archive);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(archive); }, 20000));
    // The notice is awaited before the archive is opened, because the file's existence alone
    // doesn't show that the export has finished.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* notice = ui().find(QStringLiteral("dashboardNotice"));
        return notice
            && notice->property("message").toString()
            == translator_->translate(QStringLiteral("notificationExportSuccessDescription"),
                                      {{QStringLiteral("count"), QStringLiteral("1")}});
    }));
    const ZipContents contents = readZip(archive);
    // One take gives one numbered pair of sound and text, followed by the plain and the laid-out
    // report. An extra, missing or reordered entry fails the comparison.
    EXPECT_EQ(contents.names,
              (QStringList{QStringLiteral("audio_01.wav"), QStringLiteral("transcript_01.txt"),
                           QStringLiteral("report.txt"), QStringLiteral("report_formatted.txt")}));
    // Shows that the export uses the edited take and not the text first recognised.
    EXPECT_TRUE(QString::fromUtf8(contents.reportText).contains(QStringLiteral(" Revu")));

    // Back on the dictated tab, delete the take after confirming it.
    QQuickItem* tabs = ui().waitFor(QStringLiteral("documentTabs"));
    ASSERT_NE(tabs, nullptr);
    // A quarter of the way along falls in the left half of the tab bar: x is 100 on a bar 400
    // wide.
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier,
                      tabs->mapToScene(QPointF(tabs->width() / 4, tabs->height() / 2)).toPoint());
    ui().clickShown(QStringLiteral("deleteButton"));
    ui().clickShown(QStringLiteral("confirmAccept"));
    ASSERT_TRUE(waitUntil([&] { return report->transcriptions.isEmpty(); }));
    // Memory is checked first, then the database, since the deletion reaches storage separately.
    ASSERT_TRUE(waitUntil([&] {
        const core::ReportPtr back = storedReport(report->id);
        return back && back->transcriptions.isEmpty();
    }));

    // Delete the report from its menu, after confirming it: the first-run card is back.
    ui().clickShown(QStringLiteral("moreActionsButton"));
    ui().clickShown(QStringLiteral("reportActionDelete"));
    ui().clickShown(QStringLiteral("confirmAccept"));
    // A state without a value counts as empty here as well.
    ASSERT_TRUE(waitUntil([&] { return state().reports().value().value_or(QList<core::ReportPtr>()).isEmpty(); }));
    EXPECT_EQ(selected(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return stored().isEmpty(); }));
    EXPECT_NE(ui().waitFor(QStringLiteral("firstRunCard")), nullptr);
}

// Covers the other way a take comes in: a dropped file goes through the queue to a transcription,
// with no recorder involved.
TEST_F(DashboardJourneyTest, ARecordingDroppedOnTheReportBecomesATake)
{
    ASSERT_TRUE(waitUntil([&] { return state().reports().hasValue() && !state().reports().isLoading(); }));
    page_->forceActiveFocus();
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(ui().waitFor(QStringLiteral("createReportTitle")), nullptr);
    typeText(QStringLiteral("Epaule gauche"));
    ui().clickShown(QStringLiteral("createReportConfirm"));
    ASSERT_TRUE(waitUntil([&] { return selected() && selected()->title == QStringLiteral("Epaule gauche"); }));
    const core::ReportPtr report = selected();
    QQuickItem* pane = ui().waitFor(QStringLiteral("reportEditorPane"));
    ASSERT_NE(pane, nullptr);

    // A recording from the file manager: espeak's own WAV, at its own rate.
    parlavox::testing::makeSpeechPcm(scratch_, QStringLiteral("Epaule gauche sans lesion point"),
                                     QStringLiteral("dropped"));
    // The three events keep only a pointer to this object, so it has to live until the drop has
    // been delivered.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(scratch_.filePath(QStringLiteral("dropped.wav")))});
    const QPoint at = pane->mapToScene(QPointF(pane->width() / 2, pane->height() / 2)).toPoint();
    // Sent straight to the window in the order a real drag follows. Qt Quick picks the receiving
    // items on the enter event, so a drop without one would reach nobody. sendEvent returns after
    // delivery, so acceptance can be read right away.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the pane takes audio files";
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);

    // Both conditions are needed: the queue may look idle before the dropped file has been queued.
    ASSERT_TRUE(waitUntil([&] { return queueIdle() && report->transcriptions.size() == 1; }, kSpeechTimeoutMs));
    const QString text = report->transcriptions.first()->content;
    EXPECT_FALSE(text.trimmed().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* field = ui().find(QStringLiteral("takeField"));
        return field && field->property("text").toString() == text;
    }));
}
