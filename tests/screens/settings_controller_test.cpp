/*
 * Drives the settings and models controllers and checks what each call leaves behind in the stored
 * record, the in-memory state, the notices and the model files. Most tests await one call at a
 * time, so its effects can be read straight after. Those about overlap keep the task in a local,
 * poll with waitUntil and act while it is suspended. The ModelCardTest cases at the end need no
 * controller: they pass hand-built model states to the functions that choose a card's buttons,
 * progress text and storage bar.
 */
#include "app/models/format_byte_size.h"
#include "app/screens/settings/model_card.h"

#include "screens/settings_fixture.h"

#include <functional>

using namespace parlavox;
using application::AppConfig;
using models::ModelAvailability;
namespace pt = parlavox::testing;
using pt::await;
using pt::waitUntil;

namespace {

// There is no SetUp: the SettingsControllers constructor does the preparation, and gtest builds a
// new object for each test. Server, state and catalogue therefore start fresh, while the saved
// preferences outlive the object and are removed by that constructor.
class SettingsControllerTest : public ::testing::Test, public pt::SettingsControllers {};

} // namespace

// Each setter of the settings changes its key of the stored record and no other.
TEST_F(SettingsControllerTest, EachSetterWritesOnlyItsKey)
{
    using Setter = std::function<QCoro::Task<>(screens::SettingsController&)>;
    // A row pairs a setter with the same edit made by hand on a default record. Comparing whole
    // records then also catches a setter that touches a second key.
    struct Case {
        const char* why;
        Setter set;
        std::function<void(AppConfig&)> expect;
    };
    const core::HotkeyChord chord{107, true, false, true, false};
    // A new row needs a value that differs from AppConfig::defaults(); with the default value it
    // could pass even if the setter stored nothing.
    const Case cases[] = {
        {"interface size", [](auto& s) { return s.setInterfaceSize(core::InterfaceSize::large); },
         [](AppConfig& c) { c.interfaceSize = core::InterfaceSize::large; }},
        {"keep data", [](auto& s) { return s.setKeepDataOnClose(false); },
         [](AppConfig& c) { c.keepDataOnClose = false; }},
        {"overlay mode", [](auto& s) { return s.setUseOverlayMode(true); },
         [](AppConfig& c) { c.useOverlayMode = true; }},
        {"overlay app switch",
         [](auto& s) { return s.setOverlayAppSwitchPolicy(core::OverlayAppSwitchPolicy::whileRecording); },
         [](AppConfig& c) { c.overlayAppSwitchPolicy = core::OverlayAppSwitchPolicy::whileRecording; }},
        {"insertion", [](auto& s) { return s.setInsertIntoActiveApp(true); },
         [](AppConfig& c) { c.insertIntoActiveApp = true; }},
        {"target policy",
         [](auto& s) { return s.setDictationTargetPolicy(core::DictationTargetPolicy::frontmostAtInsert); },
         [](AppConfig& c) { c.dictationTargetPolicy = core::DictationTargetPolicy::frontmostAtInsert; }},
        {"delivery (the other four dictation keys stay)",
         [](auto& s) { return s.setDictationDeliveryMode(core::DictationDeliveryMode::keystrokes); },
         [](AppConfig& c) { c.dictationDeliveryMode = core::DictationDeliveryMode::keystrokes; }},
        {"format insertion", [](auto& s) { return s.setFormatDictationInsertion(false); },
         [](AppConfig& c) { c.formatDictationInsertion = false; }},
        {"insertion layout", [](auto& s) { return s.setDictationFormattingMode(core::ReportFormattingMode::ai); },
         [](AppConfig& c) { c.dictationFormattingMode = core::ReportFormattingMode::ai; }},
        {"shortcuts", [](auto& s) { return s.setEnableKeyboardShortcuts(false); },
         [](AppConfig& c) { c.enableKeyboardShortcuts = false; }},
        {"hints", [](auto& s) { return s.setShowShortcutHints(false); },
         [](AppConfig& c) { c.showShortcutHints = false; }},
        {"global hot key on (the chord stays unset)", [](auto& s) { return s.setEnableGlobalHotkey(true); },
         [](AppConfig& c) { c.enableGlobalHotkey = true; }},
        {"chord (the switch stays off)", [chord](auto& s) { return s.setGlobalHotkey(chord); },
         [chord](AppConfig& c) { c.globalHotkey = chord; }},
        {"ask title", [](auto& s) { return s.setAskTitleOnCreate(false); },
         [](AppConfig& c) { c.askTitleOnCreate = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the stored record is dropped; the state still holds the previous row's config. The
        // setter must therefore build on what is stored: in the "keep data" row, interfaceSize has
        // to be back at its default although the row before set it to large.
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        await(c.set(*settings));
        AppConfig expected = AppConfig::defaults();
        c.expect(expected);
        EXPECT_EQ(stored(), expected);
        ASSERT_TRUE(state.appConfig().value().has_value());
        EXPECT_EQ(*state.appConfig().value(), expected);
    }
}

// Settings changed quickly one after the other, each started without waiting, all persist.
TEST_F(SettingsControllerTest, QuickSuccessiveChangesAllPersist)
{
    // The lambda must stay a named local that outlives the four tasks: its coroutines reach `done`
    // through the closure, which is not copied into their frames.
    int done = 0;
    auto run = [&done](QCoro::Task<> task) -> QCoro::Task<> {
        co_await std::move(task);
        ++done;
    };
    // QCoro tasks run as soon as they are called, so all four changes are under way before the
    // event loop turns. If each saved a copy of the config read at its own start, the last save
    // would erase the other three.
    auto a = run(settings->setInterfaceSize(core::InterfaceSize::compact));
    auto b = run(settings->setKeepDataOnClose(false));
    auto c = run(settings->setAskTitleOnCreate(false));
    // This one goes through the other controller, so changes from both have to end up in the same
    // record.
    auto d = run(models->setLiveTranscription(true));
    ASSERT_TRUE(waitUntil([&] { return done == 4; }));
    const AppConfig config = stored();
    EXPECT_EQ(config.interfaceSize, core::InterfaceSize::compact);
    EXPECT_FALSE(config.keepDataOnClose);
    EXPECT_FALSE(config.askTitleOnCreate);
    EXPECT_TRUE(config.enableLiveTranscription);
    EXPECT_EQ(*state.appConfig().value(), config);
}

// Dismissing the notice lasts only as long as the layout mode: setting the mode already stored
// keeps the flag, a different mode clears it.
TEST_F(SettingsControllerTest, NewLayoutModeBringsBackTheDegradedNotice)
{
    await(parts->controller->updateConfig([](AppConfig& c) { c.hasDismissedFormattingDegradedNotice = true; }));
    await(models->setReportFormattingMode(core::ReportFormattingMode::local)); // the stored mode
    EXPECT_TRUE(stored().hasDismissedFormattingDegradedNotice);
    await(models->setReportFormattingMode(core::ReportFormattingMode::ai));
    EXPECT_FALSE(stored().hasDismissedFormattingDegradedNotice);
    EXPECT_EQ(stored().reportFormattingMode, core::ReportFormattingMode::ai);
}

// Downloading an instruct model fills an empty choice, but never replaces one that is already
// ready.
TEST_F(SettingsControllerTest, FirstInstructDownloadBecomesTheWritingModelAndSwitchesTheLayout)
{
    await(models->download(byId("ia")));
    EXPECT_EQ(availabilityOf("ia"), ModelAvailability::ready);
    AppConfig config = stored();
    EXPECT_EQ(config.selectedModelIdFor(models::ModelKind::instruct), QStringLiteral("ia"));
    EXPECT_EQ(config.reportFormattingMode, core::ReportFormattingMode::ai);
    ASSERT_TRUE(notices.latest());
    EXPECT_EQ(notices.latest()->titleKey, "notificationDownloadModelSuccessTitle");
    // Nothing else is installed, so the total is this one body: "ia model bytes " is 15 bytes,
    // repeated 4096 times, which gives 61440.
    EXPECT_EQ(models->store().downloadedBytes(), contentOf("ia").size());

    // A second one while the first is chosen and ready changes neither.
    await(models->setReportFormattingMode(core::ReportFormattingMode::local));
    await(models->download(byId("ib")));
    config = stored();
    EXPECT_EQ(config.selectedModelIdFor(models::ModelKind::instruct), QStringLiteral("ia"));
    EXPECT_EQ(config.reportFormattingMode, core::ReportFormattingMode::local);
}

// No separate wait is needed: the task returned by selectFormattingModel ends after the download,
// so the model is already ready on the next lines.
TEST_F(SettingsControllerTest, ChoosingAWritingModelFetchesIt)
{
    await(models->selectFormattingModel(byId("ib")));
    EXPECT_EQ(stored().selectedModelIdFor(models::ModelKind::instruct), QStringLiteral("ib"));
    EXPECT_EQ(availabilityOf("ib"), ModelAvailability::ready);
}

TEST_F(SettingsControllerTest, DownloadFailuresBecomeNoticesButNotACancel)
{
    // A body that does not match its digest, on both sources.
    server.setRoute("/ta", {.body = QByteArray("not the model")});
    // The fixture registers a route for the primary address only. The mirror needs a wrong body of
    // its own, or the final error could be about an unanswered path instead of the digest.
    server.setRoute("/mirror/ta", {.body = QByteArray("not the model either")});
    await(models->download(byId("ta")));
    ASSERT_TRUE(notices.latest());
    EXPECT_EQ(notices.latest()->titleKey, "notificationDownloadModelErrorTitle");
    EXPECT_EQ(notices.latest()->description, "modelError_checksum");

    // A download cancelled while it stalls posts nothing.
    const qsizetype before = notices.notices().size();
    // The server sends 1000 bytes of the body and then holds the rest, which keeps the transfer
    // open until the test cancels it.
    server.setRoute("/tb", {.body = contentOf("tb"), .stallAfter = 1000});
    bool finished = false;
    auto watch = [&finished](QCoro::Task<> task) -> QCoro::Task<> {
        co_await std::move(task);
        finished = true;
    };
    auto watching = watch(models->download(byId("tb")));
    // Cancelling before the transfer has begun would test another path, so the state must show it
    // running first.
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("tb") == ModelAvailability::downloading; }));
    await(models->cancelDownload(byId("tb")));
    // The download's own coroutine is the one that could post a notice, so it has to end before
    // the notices are counted.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(notices.notices().size(), before);
    EXPECT_EQ(availabilityOf("tb"), ModelAvailability::missing);
}

// Deleting a model resets the selection, load status and stored id only if that model is the
// active one.
TEST_F(SettingsControllerTest, DeletingTheActiveModelLeavesNoneSelected)
{
    await(models->download(byId("ta")));
    await(models->download(byId("tb")));
    await(models->activate(byId("ta")));
    // The fixture's activation callback sets just the selected model. The ready status and the
    // stored id are put in place here, so that the deletion has all three to undo.
    state.setLoadModelStatus(models::LoadModelStatus::ready);
    await(parts->controller->updateConfig(
        [](AppConfig& c) { c.setSelectedModelId(models::ModelKind::transcription, QStringLiteral("ta")); }));

    // Not the selected one: the active one stays.
    await(models->deleteModel(byId("tb")));
    EXPECT_EQ(state.selectedModel(), byId("ta"));
    EXPECT_EQ(availabilityOf("tb"), ModelAvailability::missing);

    // Both files are gone after this, so the measured total must be back to zero as well as the
    // selection.
    await(models->deleteModel(byId("ta")));
    EXPECT_FALSE(state.selectedModel().has_value());
    EXPECT_EQ(state.loadModelStatus(), models::LoadModelStatus::idle);
    EXPECT_FALSE(stored().selectedModelIdFor(models::ModelKind::transcription).has_value());
    EXPECT_EQ(models->store().downloadedBytes(), 0);
}

// A card action started and its view closed meanwhile still ends with the true model state.
TEST_F(SettingsControllerTest, ActionOutlivesTheClosedSettings)
{
    // Stalling the body leaves the download suspended halfway, which gives the test a moment to
    // destroy the view that started it.
    server.setRoute("/ta", {.body = contentOf("ta"), .stallAfter = 1000});
    std::unique_ptr<screens::ModelsViewController> view = makeModelsView();
    bool finished = false;
    auto watch = [&finished](QCoro::Task<> task) -> QCoro::Task<> {
        co_await std::move(task);
        finished = true;
    };
    auto watching = watch(view->download(byId("ta")));
    // The server holds the line after the first bytes.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsFor("/ta").isEmpty(); }));
    // The coroutine begun by this view is still suspended when the view is destroyed. Once resumed
    // it must finish without using the view, and still record the model as ready.
    view.reset(); // the settings window closes
    server.resumeStalled();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
    EXPECT_EQ(availabilityOf("ta"), ModelAvailability::ready);
    // "ta" is a transcription model, so finishing it must not fill the instruct choice as a first
    // instruct download does.
    EXPECT_EQ(stored().selectedModelIdFor(models::ModelKind::instruct), std::nullopt);
}

TEST_F(SettingsControllerTest, AMeasurementDuringAnotherReturnsAtOnce)
{
    // The file belongs to no catalogue entry: the measurement counts what lies in the models
    // directory, not the known models.
    pt::writeTestFile(parts->modelManager->locator().modelsDirectory() + "/x.bin", QByteArray(1234, 'x'));
    bool firstDone = false;
    bool secondDone = false;
    auto watch = [](QCoro::Task<> task, bool* done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    };
    // This lambda captures nothing and takes the flag as a pointer, so one helper serves both
    // requests.
    auto first = watch(models->refreshModelStorage(), &firstDone);
    if (!firstDone) { // still on its worker: a second request returns at once and changes nothing
        EXPECT_TRUE(models->store().isMeasuringStorage());
        auto second = watch(models->refreshModelStorage(), &secondDone);
        // Checked without turning the event loop: the second request has to complete within the
        // call itself, while the first is still pending and has published no size.
        EXPECT_TRUE(secondDone);
        EXPECT_FALSE(firstDone);
        EXPECT_EQ(models->store().downloadedBytes(), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(models->store().downloadedBytes(), 1234);
    EXPECT_FALSE(models->store().isMeasuringStorage());
    // The 1234 stray bytes are enough for hasDownloadedModels to be true, although no catalogue
    // model is installed.
    EXPECT_EQ(
        models->store().toString(),
        "tab: ModelsTab.transcription\ndownloadedBytes: 1234\nisMeasuringStorage: false\nhasDownloadedModels: true");
}

TEST(ModelCardTest, ButtonsFollowTheState)
{
    using A = screens::ModelCardAction;
    using O = models::ModelOrigin;
    models::ModelDescriptor d;
    d.id = QStringLiteral("m");
    d.sizeBytes = 1000;
    struct Case {
        const char* why;
        ModelAvailability availability;
        O origin;
        QList<A> buttons;
    };
    // The lists are compared in order, so a row fixes the buttons' sequence as well as their
    // presence. Origin decides on delete: a corrupted download offers it, a corrupted bundled copy
    // does not.
    const Case cases[] = {
        {"downloading", ModelAvailability::downloading, O::none, {A::pause, A::cancel}},
        {"verifying shows a spinner instead", ModelAvailability::verifying, O::downloaded, {}},
        {"paused", ModelAvailability::paused, O::none, {A::resume, A::cancel}},
        {"corrupted download", ModelAvailability::corrupted, O::downloaded, {A::download, A::delete_}},
        {"corrupted bundled copy", ModelAvailability::corrupted, O::bundled, {A::download}},
        {"missing", ModelAvailability::missing, O::none, {A::download}},
        {"ready download", ModelAvailability::ready, O::downloaded, {A::verify, A::delete_}},
        {"bundled never offers delete", ModelAvailability::ready, O::bundled, {A::verify}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(screens::modelCardActions(models::ModelState(d, c.availability, c.origin, 0, 1000)), c.buttons);
    }
}

TEST(ModelCardTest, ProgressAndStorageUseAreBasedOnTheCatalogueSize)
{
    models::ModelDescriptor d;
    d.id = QStringLiteral("m");
    d.sizeBytes = 2'000'000;
    // The transfer's total differs from the catalogue size: the catalogue size counts.
    const auto paused = screens::modelProgressText(
        models::ModelState(d, ModelAvailability::paused, models::ModelOrigin::none, 500, 1000));
    // The transfer stands at 500 of 1000, which is one half. Half of the 2,000,000 catalogue size
    // gives the 1,000,000 shown as done.
    EXPECT_EQ(paused.key, "modelDownloadPaused");
    EXPECT_EQ(paused.named.value("done").toString(), models::formatByteSize(1'000'000));
    EXPECT_EQ(paused.named.value("total").toString(), models::formatByteSize(2'000'000));

    // An archive takes its unpacked size on disk, so installedSize must report extractedSizeBytes
    // and not the 2,000,000 of the download.
    models::ModelDescriptor archive = d;
    archive.archiveDirectory = QStringLiteral("dir");
    archive.extractedSizeBytes = 5'000'000;
    const screens::ModelCardEntry extracted{
        models::ModelState(archive, ModelAvailability::ready, models::ModelOrigin::downloaded, 0, 0)};
    EXPECT_EQ(extracted.installedSize(), 5'000'000);
    // 5,000,000 installed against 2,000,000 to download would be 2.5, so the fraction is capped at
    // 1.0.
    EXPECT_EQ(screens::storageUseOf({extracted}).fraction(), 1.0); // more than the download: a full bar
    models::ModelDescriptor empty;
    // A descriptor without a size makes the total zero; the fraction must then be 0.0 and not the
    // result of a division by zero.
    EXPECT_EQ(screens::storageUseOf({screens::ModelCardEntry{models::ModelState::initial(empty)}}).fraction(), 0.0);
    const screens::ModelCardEntry bundled{
        models::ModelState(d, ModelAvailability::ready, models::ModelOrigin::bundled, 0, 0)};
    // A bundled model counts as zero even when ready, because it was not downloaded into the
    // user's storage.
    EXPECT_EQ(bundled.installedSize(), 0);
}
