/*
 * Exercises AppState, the observable store that holds configuration, models, reports and the queue
 * of operations, and derives further values from them. The tests write through its setters and
 * then read the derived answers or count change signals. Helpers build new states from the current
 * one, because configuration and report lists are replaced as a whole and not edited in place.
 * Reports and queued jobs are shared objects, however, so a change made directly to one is visible
 * through the store without any write.
 */
#include "app/application/app_state.h"
#include "app/models/model_catalogue.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace parlavox::application;
using namespace parlavox::core;
using namespace parlavox::models;

namespace {

ModelDescriptor instructModel(int index)
{
    return ModelCatalogue::instructModels().at(index);
}

// Builds the new state from the current one, as the application does after a load. Each call makes
// a new state, even when the configuration in it is equal.
void loadConfig(AppState& state, const AppConfig& config)
{
    state.setAppConfig(state.appConfig().loaded(config));
}

// Starts from the model's initial state and changes only its availability, so nothing is carried
// over from an earlier call for the same model.
void setAvailability(AppState& state, const ModelDescriptor& descriptor, ModelAvailability availability)
{
    state.putModelState(ModelState::initial(descriptor).copyWith({.availability = availability}));
}

// Uses one time for all three dates, so the order of reports in a test depends on a single number.
ReportPtr reportCreatedAt(const QString& id, qint64 epochMs)
{
    const auto at = QDateTime::fromMSecsSinceEpoch(epochMs);
    return std::make_shared<Report>(id, QString(), QString(), QString(), QString(), at, at, at);
}

} // namespace

// Reads each setting twice: before any configuration is loaded, when fixed fallbacks apply, and
// after loading one that mostly holds the opposite values. A getter that ignored the configuration
// would pass the first round and fail the second.
TEST(AppStateTest, SettingsWithAndWithoutConfig)
{
    AppConfig stored;
    // Before loading, setup counts as completed, so false here is the value that shows the stored
    // flag is really used.
    stored.hasCompletedSetup = false;
    stored.enableSpecificAudioFormatting = false;
    stored.enableMeasurementFormatting = true;
    stored.enableBeautifyLLMFormatting = true;
    stored.enableLiveTranscription = true;
    stored.enableKeyboardShortcuts = true;
    stored.showShortcutHints = false;
    stored.askTitleOnCreate = false;
    stored.enableGlobalHotkey = true;
    stored.insertIntoActiveApp = true;
    stored.formatDictationInsertion = false;
    stored.enableLexiconCorrection = false;
    stored.theme = ParlavoxTheme::dark;
    stored.interfaceSize = InterfaceSize::large;
    stored.formattingModelResidency = FormattingModelResidency::session;
    stored.dictationTargetPolicy = DictationTargetPolicy::frontmostAtInsert;
    stored.dictationDeliveryMode = DictationDeliveryMode::keystrokes;
    stored.dictationFormattingMode = ReportFormattingMode::off;
    stored.globalHotkey = HotkeyChord{75, false, true, false, false};

    struct Case {
        const char* name;
        // Holds a pointer to a member function and calls it on the state passed in, which lets one
        // table drive getters that differ only in name.
        std::function<bool(AppState&)> read;
        bool withoutConfig;
        bool withStored;
    };
    // Some rows stay the same on purpose. Report formatting is on both times because the stored
    // mode is still local, and readiness stays false because no configuration here selects or
    // loads a transcription model.
    const Case cases[] = {
        {"hasCompletedSetup", &AppState::hasCompletedSetup, true, false},
        {"hasLLMFormattingModelSelected", &AppState::hasLLMFormattingModelSelected, false, false},
        {"enableSpecificAudioFormatting", &AppState::enableSpecificAudioFormatting, true, false},
        {"enableMeasurementFormatting", &AppState::enableMeasurementFormatting, false, true},
        {"prefersBeautifyLLMFormatting", &AppState::prefersBeautifyLLMFormatting, false, true},
        {"enableBeautifyLLMFormatting", &AppState::enableBeautifyLLMFormatting, false, true},
        {"enableLiveTranscription", &AppState::enableLiveTranscription, false, true},
        {"enableKeyboardShortcuts", &AppState::enableKeyboardShortcuts, true, true},
        {"showShortcutHints", &AppState::showShortcutHints, true, false},
        {"askTitleOnCreate", &AppState::askTitleOnCreate, true, false},
        {"enableGlobalHotkey", &AppState::enableGlobalHotkey, false, true},
        {"insertIntoActiveApp", &AppState::insertIntoActiveApp, false, true},
        {"formatDictationInsertion", &AppState::formatDictationInsertion, true, false},
        {"enableLexiconCorrection", &AppState::enableLexiconCorrection, true, false},
        {"enableReportFormatting", &AppState::enableReportFormatting, true, true},
        {"isFormattingDegraded", &AppState::isFormattingDegraded, false, false},
        {"showsFormattingDegradedNotice", &AppState::showsFormattingDegradedNotice, false, false},
        {"hasUpdateToAnnounce", &AppState::hasUpdateToAnnounce, false, false},
        {"isReadyToTranscribe", &AppState::isReadyToTranscribe, false, false},
    };
    AppState state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(state), c.withoutConfig);
    }
    EXPECT_EQ(state.globalHotkey(), HotkeyChord::defaultChord);
    // Spells out the default chord as key id 100 with control and alt, so a change to the constant
    // itself is noticed; the line before would still pass.
    EXPECT_EQ(state.globalHotkey(), (HotkeyChord{100, true, true, false, false}));
    EXPECT_EQ(state.preferredInstructModel(), instructModel(0));
    EXPECT_EQ(state.theme(), ParlavoxTheme::light);
    EXPECT_EQ(state.interfaceSize(), InterfaceSize::standard);
    EXPECT_EQ(state.preferredFormattingMode(), ReportFormattingMode::local);
    EXPECT_EQ(state.formattingModelResidency(), FormattingModelResidency::never);
    EXPECT_EQ(state.dictationTargetPolicy(), DictationTargetPolicy::whereDictationStarted);
    EXPECT_EQ(state.dictationDeliveryMode(), DictationDeliveryMode::paste);
    EXPECT_EQ(state.dictationFormattingMode(), ReportFormattingMode::local);

    loadConfig(state, stored);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(state), c.withStored);
    }
    EXPECT_EQ(state.globalHotkey(), *stored.globalHotkey);
    EXPECT_EQ(state.theme(), ParlavoxTheme::dark);
    EXPECT_EQ(state.interfaceSize(), InterfaceSize::large);
    EXPECT_EQ(state.formattingModelResidency(), FormattingModelResidency::session);
    EXPECT_EQ(state.dictationTargetPolicy(), DictationTargetPolicy::frontmostAtInsert);
    EXPECT_EQ(state.dictationDeliveryMode(), DictationDeliveryMode::keystrokes);
    EXPECT_EQ(state.dictationFormattingMode(), ReportFormattingMode::off);

    // A failed reload keeps the loaded settings.
    state.setAppConfig(state.appConfig().failed(AppError()));
    EXPECT_EQ(state.theme(), ParlavoxTheme::dark);

    // The first configuration had shortcuts on and hints off. With the two swapped, the stored
    // wish for hints is true, so the false answer can come only from the shortcuts switch.
    stored.showShortcutHints = true;
    stored.enableKeyboardShortcuts = false;
    loadConfig(state, stored);
    EXPECT_FALSE(state.showShortcutHints()) << "hints follow the shortcuts switch";
}

// Follows the gap between the mode a user prefers and the mode that can run. The preference stays
// ai throughout the first part; what changes the result is whether the chosen instruct model is
// ready.
TEST(AppStateTest, FormattingModeFollowsTheInstructModel)
{
    AppState state;
    AppConfig config;
    config.reportFormattingMode = ReportFormattingMode::ai;
    config.enableBeautifyLLMFormatting = true;
    // The second model is chosen because the first is also the fallback, and picking it would not
    // show whether the stored id is used.
    config.setSelectedModelId(ModelKind::instruct, instructModel(1).id);
    loadConfig(state, config);
    EXPECT_EQ(state.preferredInstructModel(), instructModel(1));
    // The preference is ai but the chosen model is not ready, so layouts run locally. Report
    // formatting still counts as enabled, since a local layout is a layout too.
    EXPECT_EQ(state.formattingMode(), ReportFormattingMode::local);
    EXPECT_TRUE(state.enableReportFormatting());
    EXPECT_TRUE(state.isFormattingDegraded());
    EXPECT_TRUE(state.showsFormattingDegradedNotice());

    setAvailability(state, instructModel(0), ModelAvailability::ready);
    EXPECT_TRUE(state.isFormattingDegraded()) << "another instruct model being ready does not count";
    setAvailability(state, instructModel(1), ModelAvailability::ready);
    EXPECT_TRUE(state.isInstructModelReady());
    EXPECT_EQ(state.formattingMode(), ReportFormattingMode::ai);
    EXPECT_FALSE(state.isFormattingDegraded());
    // The same rule applied to a mode passed in, such as the one a queued job carries, and not to
    // the configured preference.
    EXPECT_EQ(state.effectiveFormattingMode(ReportFormattingMode::ai), ReportFormattingMode::ai);

    config.reportFormattingMode = ReportFormattingMode::off;
    loadConfig(state, config);
    EXPECT_FALSE(state.enableReportFormatting());
    // With layout off, the option has no effect and reads as false, while the stored preference is
    // kept and returns when layout is switched on again.
    EXPECT_FALSE(state.enableBeautifyLLMFormatting());
    EXPECT_TRUE(state.prefersBeautifyLLMFormatting());

    // An instruct id that names no instruct entry falls back to the first instruct model.
    config.setSelectedModelId(ModelKind::instruct, QStringLiteral("large-v3"));
    config.reportFormattingMode = ReportFormattingMode::ai;
    // Set in advance so that the last check can tell the two values apart: formatting may be
    // degraded while its notice stays hidden.
    config.hasDismissedFormattingDegradedNotice = true;
    loadConfig(state, config);
    EXPECT_EQ(state.preferredInstructModel(), instructModel(0));
    // True as soon as an instruct id is stored, even one that names no instruct model, so this
    // does not say that the chosen model exists.
    EXPECT_TRUE(state.hasLLMFormattingModelSelected());
    EXPECT_FALSE(state.isFormattingDegraded()) << "the first instruct model is ready";
    // A model without a state counts as not ready, so removing the entry brings back the degraded
    // mode just as an unready model would.
    state.removeModelState(instructModel(0).id);
    EXPECT_TRUE(state.isFormattingDegraded());
    EXPECT_FALSE(state.showsFormattingDegradedNotice()) << "dismissed";
}

// Readiness needs a selected model and a ready status, and is withdrawn while a download runs,
// even one for a different model.
TEST(AppStateTest, ReadinessAndDownloads)
{
    AppState state;
    const ModelDescriptor selected = ModelCatalogue::defaultTranscriptionModel();
    state.setSelectedModel(selected);
    state.setLoadModelStatus(LoadModelStatus::ready);
    EXPECT_TRUE(state.isReadyToTranscribe());
    EXPECT_EQ(state.property("isReadyToTranscribe"), QVariant(true)) << "readable from QML";

    const ModelDescriptor other = ModelCatalogue::transcriptionModels().at(1);
    setAvailability(state, other, ModelAvailability::verifying);
    EXPECT_TRUE(state.isCheckingIntegrity());
    // The third model starts downloading before the second, but the second already had an entry
    // from its verification. Updating an entry keeps its place, so the second is still the one
    // reported as active.
    setAvailability(state, ModelCatalogue::transcriptionModels().at(2), ModelAvailability::downloading);
    setAvailability(state, other, ModelAvailability::downloading);
    EXPECT_EQ(state.activeDownload()->descriptor().id, ModelCatalogue::transcriptionModels().at(1).id)
        << "the first downloading model in insertion order";
    // The new state replaced the verifying one for that model, and no other model is being
    // verified.
    EXPECT_FALSE(state.isCheckingIntegrity());
    EXPECT_TRUE(state.isDownloadingModel());
    EXPECT_FALSE(state.isReadyToTranscribe()) << "no transcription while any model downloads";
}

// Counts signals to make sure that writing an equal value stays silent, for plain properties as
// well as for values worked out from several others.
TEST(AppStateTest, EqualWritesNotifyNobody)
{
    AppState state;
    QSignalSpy status(&state, &AppState::loadModelStatusChanged);
    QSignalSpy ready(&state, &AppState::isReadyToTranscribeChanged);
    QSignalSpy selected(&state, &AppState::selectedModelChanged);
    QSignalSpy theme(&state, &AppState::themeChanged);
    QSignalSpy askTitle(&state, &AppState::askTitleOnCreateChanged);
    QSignalSpy config(&state, &AppState::appConfigChanged);

    int reactions = 0;
    // The returned object keeps the callback registered and removes it when destroyed, so it has
    // to stay in a variable until the counts are checked.
    auto notifier = state.loadModelStatusBindable().addNotifier([&] { ++reactions; });

    // Idle is the status a new state begins with, so this write changes nothing.
    state.setLoadModelStatus(LoadModelStatus::idle);
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(reactions, 0);
    state.setLoadModelStatus(LoadModelStatus::ready);
    state.setLoadModelStatus(LoadModelStatus::ready);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(reactions, 1);
    EXPECT_EQ(ready.count(), 0) << "still no model selected";

    ModelDescriptor descriptor = ModelCatalogue::defaultTranscriptionModel();
    state.setSelectedModel(descriptor);
    // Descriptors count as equal although the file name differs, so the second write is ignored
    // and the stored descriptor keeps its old file name.
    descriptor.fileName = QStringLiteral("other.bin");
    state.setSelectedModel(descriptor);
    EXPECT_EQ(selected.count(), 1) << "an equal descriptor is silent";
    // The status was already ready, so selecting a model completed the conditions; the change is
    // announced once.
    EXPECT_EQ(ready.count(), 1);

    AppConfig c;
    c.theme = ParlavoxTheme::dark;
    loadConfig(state, c);
    // A copy of the current state compares equal to it, unlike one made by loading the same
    // configuration again.
    const ConfigState same = state.appConfig();
    state.setAppConfig(same);
    EXPECT_EQ(config.count(), 1) << "the same state is silent";
    c.theme = ParlavoxTheme::system;
    loadConfig(state, c);
    EXPECT_EQ(config.count(), 2) << "a new state always notifies";
    // The theme went from the fallback light to dark and then to system, which makes two changes.
    // The title setting was true in all three stages, so it stayed silent although the
    // configuration changed twice.
    EXPECT_EQ(theme.count(), 2);
    EXPECT_EQ(askTitle.count(), 0) << "a derived value notifies only when its result changes";
}

// Replacing and removing must keep the list and the selection in step: a selected report that is
// replaced is swapped in both places, and one that is removed hands the selection on.
TEST(AppStateTest, ReportMutations)
{
    AppState state;
    // Replacing a report needs a loaded list. Without one it throws and leaves the list unset
    // instead of starting one with this report.
    EXPECT_THROW(state.replaceReport(reportCreatedAt("a", 1)), std::logic_error);
    EXPECT_FALSE(state.reports().hasValue());

    const auto oldest = reportCreatedAt("old", 1000);
    const auto middle = reportCreatedAt("mid", 2000);
    const auto newest = reportCreatedAt("new", 3000);
    // Loaded out of order, so that the sorted view has work to do; the list itself keeps the order
    // in which it was given.
    state.setReports(state.reports().loaded({middle, oldest, newest}));
    QStringList order;
    for (const auto& r : state.reportsNewestFirst()) order << r->id;
    EXPECT_EQ(order, (QStringList{"new", "mid", "old"}));

    state.setSelectedReport(state.selectedReport().loaded(middle));
    // Same id, different object: reports are matched by id, and the checks below compare pointers
    // to make sure that the new object took over.
    const auto replacement = reportCreatedAt("mid", 2000);
    replacement->title = QStringLiteral("Renamed");
    state.replaceReport(replacement);
    EXPECT_EQ(state.reports().value()->at(0), replacement);
    EXPECT_EQ(*state.selectedReport().value(), replacement);

    state.removeReport(QStringLiteral("mid"));
    EXPECT_EQ(state.reports().value()->size(), 2);
    // The reports left were created at 1000 and 3000, so the selection moves to the later one and
    // not to the next in the list.
    EXPECT_EQ(*state.selectedReport().value(), newest) << "the newest remaining report is selected";
    state.removeReport(QStringLiteral("old"));
    EXPECT_EQ(*state.selectedReport().value(), newest) << "removing another report keeps the selection";
    state.removeReport(QStringLiteral("new"));
    EXPECT_FALSE(state.selectedReport().hasValue());
    // Removing the last report leaves a loaded, empty list, which is different from having no list
    // at all, while the selection has no value any more.
    EXPECT_TRUE(state.reports().value()->isEmpty());
}

// The followers of the selection hear of every list set with the selected report in it (its
// takes may have been filled in place), seeing the action's end state, and of nothing else.
TEST(AppStateTest, SelectedReportContentChangesWithTheListsThatHoldIt)
{
    AppState state;
    const auto selected = reportCreatedAt("sel", 1000);
    const auto other = reportCreatedAt("other", 2000);
    QStringList seen; // the selected report's title as each notification saw it
    // Reads the selection when the signal arrives and not afterwards, so the recorded title shows
    // what a follower would really have seen.
    QObject::connect(&state, &AppState::selectedReportContentChanged, [&] {
        const auto& report = state.selectedReport().value();
        seen << (report && *report ? (*report)->title : QStringLiteral("<none>"));
    });

    state.setReports(state.reports().loaded({selected, other}));
    EXPECT_TRUE(seen.isEmpty()) << "nothing selected yet";
    state.setSelectedReport(state.selectedReport().loaded(selected));
    EXPECT_TRUE(seen.isEmpty()) << "a new selection is told by selectedReportChanged";

    selected->title = QStringLiteral("Takes filled in");
    // The new list holds the very same pointers, so comparing them would find no difference. The
    // signal is what tells followers that the contents may have changed.
    state.setReports(state.reports().loaded(*state.reports().value()));
    EXPECT_EQ(seen, QStringList{"Takes filled in"}) << "the same objects published again";

    state.setReports(state.reports().loaded({other}));
    EXPECT_EQ(seen.size(), 1) << "a list without the selected report";

    state.setReports(state.reports().loaded({selected, other}));
    const auto replacement = reportCreatedAt("sel", 1000);
    replacement->title = QStringLiteral("Replaced");
    // Putting the selected report back into the list has notified once more, so the record is
    // cleared to count the replacement alone.
    seen.clear();
    state.replaceReport(replacement);
    // One entry with the new title means that the signal came once and after the selection had
    // changed; an early signal would have recorded the old title.
    EXPECT_EQ(seen, QStringList{"Replaced"}) << "the list and the selection change as one action";
}

// Asks the queue about pending work by take and by report, then covers the update announcement and
// the text form of the state.
TEST(AppStateTest, QueueQueriesAndUpdates)
{
    AppState state;
    const auto report = reportCreatedAt("r", 1);
    auto retranscription = std::make_shared<PendingRetranscription>("j1", report, "fr", "take-1", true);
    auto formatting = std::make_shared<PendingFormatting>("j2", report, "fr", ReportFormattingMode::local, false);
    state.appendOperation(retranscription);
    EXPECT_TRUE(state.isRetranscriptionPending("take-1"));
    // A retranscription counts as pending transcription for its report, but not as pending
    // formatting until the second job is added.
    EXPECT_TRUE(state.isTranscriptionPending(QStringLiteral("r")));
    EXPECT_FALSE(state.isFormattingPending(QStringLiteral("r")));
    // No report id matches no job, so the answer is false even though the queue is not empty.
    EXPECT_FALSE(state.isTranscriptionPending(std::nullopt));
    state.appendOperation(formatting);
    EXPECT_TRUE(state.isFormattingPending(QStringLiteral("r")));
    EXPECT_EQ(state.pendingRetranscriptionFor("take-1"), retranscription);
    // Set on the shared job itself with no write to the state. The lookup sees it at once and
    // passes over the skipped job, although it is still in the queue.
    retranscription->skipped = true;
    EXPECT_EQ(state.pendingRetranscriptionFor("take-1"), nullptr);
    state.removeOperation(retranscription);
    EXPECT_FALSE(state.isRetranscriptionPending("take-1"));

    AppConfig config;
    // The user skipped 1.2.0, so that version is not announced when offered; 1.3.0 is a different
    // version and is.
    config.skippedUpdateVersion = QStringLiteral("1.2.0");
    loadConfig(state, config);
    state.setAvailableUpdate(AvailableUpdate{"1.0.0", "1.2.0", QUrl("https://example.org")});
    EXPECT_FALSE(state.hasUpdateToAnnounce());
    state.setAvailableUpdate(AvailableUpdate{"1.0.0", "1.3.0", QUrl("https://example.org")});
    EXPECT_TRUE(state.hasUpdateToAnnounce());

    const QString text = state.toString();
    // Only the start, one middle part and the end are fixed, including line breaks and the
    // trailing spaces, so values in between can change without breaking this test.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("appConfig: ObjectState(loading: false, error: null, value: AppConfig{")));
    EXPECT_TRUE(text.contains(QStringLiteral(",\nloadModelStatus: LoadModelStatus.idle,\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(",\nenableBeautifyLLMFormatting: false\n    ")));
}
