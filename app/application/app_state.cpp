/*
 * Holds the application's observable values and computes the settings and readiness flags that
 * follow from them. Setters and mutations write the plain values; bindings installed once by the
 * constructor read those values, and one another, and Qt's property system re-runs them on change.
 * Lists and maps are copied, changed and set again, because an edit to a copy notifies nobody
 * until setValue. Mutations that touch both the report list and the selection group their writes
 * and emit selectedReportContentChanged after the group has closed. The text overloads near the
 * end serve the log dump.
 */
#include "app/application/app_state.h"

#include "app/models/model_catalogue.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace parlavox::application {

using models::LoadModelStatus;
using models::ModelAvailability;
using models::ModelCatalogue;
using models::ModelKind;

std::optional<models::ModelState> ModelStates::value(const QString& modelId) const
{
    for (const auto& state : values_) {
        if (state.descriptor().id == modelId) return state;
    }
    return std::nullopt;
}

void ModelStates::put(const models::ModelState& state)
{
    // Replacing in place keeps the order of the list, which decides the model activeDownload
    // reports when several are downloading.
    for (auto& existing : values_) {
        if (existing.descriptor().id == state.descriptor().id) {
            existing = state;
            return;
        }
    }
    values_.append(state);
}

void ModelStates::remove(const QString& modelId)
{
    values_.removeIf([&](const models::ModelState& state) { return state.descriptor().id == modelId; });
}

AppState::AppState(QObject* parent) : AppState(nullptr, parent) {}

AppState::AppState(std::unique_ptr<audio::MicrophoneRecorder> recorder, QObject* parent) : QObject(parent)
{
    loadModelStatus_.setValue(LoadModelStatus::idle);
    appConfig_.setValue(ConfigState());
    reports_.setValue(ReportsState());
    modelStates_.setValue(ModelStates());
    // A null recorder selects the session's default constructor. Either way the session is a child
    // of this object, which deletes it, so the raw pointer is set for the store's whole life.
    sessionRecorder_ = recorder ? new audio::RecorderSession(std::move(recorder), this)
                                : new audio::RecorderSession(this);
    selectedReport_.setValue(SelectedReportState());
    operationQueue_.setValue(OperationQueue());
    bindDerivedValues();
}

void AppState::setReports(const ReportsState& value)
{
    reports_.setValue(value);
    // Sent whether or not setValue saw a difference: a report edited in place sits behind the same
    // pointer, so the list can compare equal although its content changed.
    tellSelectedReportContent();
}

void AppState::tellSelectedReportContent()
{
    if (listsSelectedReport()) emit selectedReportContentChanged();
}

bool AppState::listsSelectedReport() const
{
    const auto& selected = selectedReport_.value().value();
    // Two kinds of nothing: no selection value loaded, or a loaded value that is a null pointer.
    if (!selected || !*selected) return false;
    const auto& reports = reports_.value().value();
    // Looks for the same pointer, not the same id. A fresh copy of the selected report in the list
    // does not count until the selection holds that copy too, which is why replaceReport puts one
    // pointer in both places.
    return reports && reports->contains(*selected);
}

// Each binding reads only what it needs, so it re-runs only when that changes; a result equal
// to the previous one notifies nobody.
void AppState::bindDerivedValues()
{
    // Called inside a binding, this read registers appConfig_ as a dependency of that binding. It
    // returns a copy, so the callers keep it in a local before taking fields from it.
    const auto config = [this] { return appConfig_.value().value(); };

// Expands to nothing, since Derived rows are bound by hand below. A new Derived row needs its own
// setBinding there; without one it keeps its default-constructed value.
#define PARLAVOX_BIND_Derived(name, field)
#define PARLAVOX_BIND_Config(name, field)                                                                              \
    name##_.setBinding([config] {                                                                                      \
        const auto c = config();                                                                                       \
        return c ? c->field : AppConfig::defaults().field;                                                             \
    });
// The source column picks the macro by token pasting: the theme row, marked Config, becomes
// theme_.setBinding returning c->theme, or the default record's theme while no configuration is
// loaded.
#define PARLAVOX_BIND_DERIVED_VALUE(Type, name, visibility, source, field) PARLAVOX_BIND_##source(name, field)
    PARLAVOX_APP_STATE_DERIVED(PARLAVOX_BIND_DERIVED_VALUE)
#undef PARLAVOX_BIND_DERIVED_VALUE
#undef PARLAVOX_BIND_Config
#undef PARLAVOX_BIND_Derived

    // Values computed from more than one field, or not a new record's value without one.

    hasUpdateToAnnounce_.setBinding([this, config] {
        const auto update = availableUpdate_.value();
        if (!update) return false;
        const auto c = config();
        // Tests for equality, not order: skipping one version hides that version alone, and an
        // update with a different number is announced again.
        return !c || !c->skippedUpdateVersion || update->latestVersion != *c->skippedUpdateVersion;
    });
    // The first downloading model in list order wins. isDownloadingModel is derived from this
    // value, so the two cannot disagree once both have been updated.
    activeDownload_.setBinding([this]() -> OptionalModelState {
        for (const auto& state : modelStates_.value().values()) {
            if (state.availability() == ModelAvailability::downloading) return state;
        }
        return std::nullopt;
    });
    isDownloadingModel_.setBinding([this] { return activeDownload_.value().has_value(); });
    isCheckingIntegrity_.setBinding([this] {
        const auto& states = modelStates_.value().values();
        return std::any_of(states.begin(), states.end(), [](const models::ModelState& state) {
            return state.availability() == ModelAvailability::verifying;
        });
    });
    // A download of any model blocks transcription, even when the selected one is loaded. The &&
    // may skip later reads; Qt records dependencies anew at each evaluation, so the skipped values
    // are picked up once they matter.
    isReadyToTranscribe_.setBinding([this] {
        return selectedModel_.value().has_value() && !isDownloadingModel_.value()
            && loadModelStatus_.value() == LoadModelStatus::ready;
    });
    hasCompletedSetup_.setBinding([config] {
        const auto c = config();
        // While no configuration is loaded setup counts as done, so observers are not told it is
        // outstanding before the answer is known.
        return c ? c->hasCompletedSetup : true;
    });
    hasLLMFormattingModelSelected_.setBinding([config] {
        const auto c = config();
        // Says whether an id is stored, not whether its model exists or is ready;
        // preferredInstructModel cannot answer this because it falls back to the catalogue.
        return c && c->selectedModelIdFor(ModelKind::instruct).has_value();
    });
    showShortcutHints_.setBinding([this, config] {
        const auto c = config();
        return enableKeyboardShortcuts_.value() && (c ? c->showShortcutHints : true);
    });
    globalHotkey_.setBinding([config] {
        const auto c = config();
        // The stored chord is optional, so the default covers two cases: no configuration, and a
        // configuration without a chord. A Config row could not express the second.
        return c && c->globalHotkey ? *c->globalHotkey : core::HotkeyChord::defaultChord;
    });
    preferredInstructModel_.setBinding([config]() -> OptionalModelDescriptor {
        const auto c = config();
        if (c) {
            // An id that yields no instruct descriptor is treated like no choice at all and falls
            // through to the first model of the catalogue.
            if (auto chosen = models::findModelDescriptor(c->selectedModelIdFor(ModelKind::instruct),
                                                          ModelKind::instruct)) {
                return chosen;
            }
        }
        const auto& instruct = ModelCatalogue::instructModels();
        // first() requires a non-empty list.
        if (instruct.isEmpty()) return std::nullopt;
        return instruct.first();
    });
    isInstructModelReady_.setBinding([this] {
        // modelStateOf reads modelStates_ during this evaluation, so the flag follows both the
        // preferred model and the changes of its state. A model without an entry counts as not
        // ready.
        const auto state = modelStateOf(preferredInstructModel_.value());
        return state && state->availability() == ModelAvailability::ready;
    });
    // With ai preferred and the model not ready, this gives local, enableReportFormatting stays
    // true and isFormattingDegraded becomes true. Once the model is ready it gives ai and the
    // degraded flag clears. A preference of off stays off and is not degraded.
    formattingMode_.setBinding([this] { return effectiveFormattingMode(preferredFormattingMode_.value()); });
    enableReportFormatting_.setBinding([this] { return formattingMode_.value() != core::ReportFormattingMode::off; });
    isFormattingDegraded_.setBinding([this] {
        // Must read the preferred mode: the effective one is already local in exactly the case
        // this flag reports.
        return preferredFormattingMode_.value() == core::ReportFormattingMode::ai && !isInstructModelReady_.value();
    });
    showsFormattingDegradedNotice_.setBinding([this, config] {
        const auto c = config();
        // Without a configuration the notice counts as not dismissed.
        return isFormattingDegraded_.value() && !(c && c->hasDismissedFormattingDegradedNotice);
    });
    // Keeps the stored preference apart from its effect: with formatting off this is false, and it
    // returns with formatting without the preference being written again.
    enableBeautifyLLMFormatting_.setBinding(
        [this] { return prefersBeautifyLLMFormatting_.value() && enableReportFormatting_.value(); });
}

bool AppState::enableLexiconCorrection() const
{
    const auto& config = appConfig_.value().value();
    return config ? config->enableLexiconCorrection : true;
}

void AppState::putModelState(const models::ModelState& state)
{
    // The copy is what makes the change observable: setValue compares it with the stored map and
    // notifies on a difference, so putting an identical state is silent.
    auto states = modelStates_.value();
    states.put(state);
    modelStates_.setValue(std::move(states));
}

void AppState::removeModelState(const QString& modelId)
{
    auto states = modelStates_.value();
    states.remove(modelId);
    modelStates_.setValue(std::move(states));
}

void AppState::appendOperation(const core::PendingOperationPtr& operation)
{
    auto queue = operationQueue_.value();
    queue.append(operation);
    operationQueue_.setValue(std::move(queue));
}

void AppState::removeOperation(const core::PendingOperationPtr& operation)
{
    auto queue = operationQueue_.value();
    // An operation that has already left the queue is ignored, so removing it twice is harmless.
    if (!queue.removeOne(operation)) return;
    operationQueue_.setValue(std::move(queue));
}

OptionalModelState AppState::modelStateOf(const OptionalModelDescriptor& descriptor) const
{
    // An empty result means either no descriptor or a model with no recorded state; callers cannot
    // tell the two apart.
    if (!descriptor) return std::nullopt;
    return modelStates_.value().value(descriptor->id);
}

core::ReportFormattingMode AppState::effectiveFormattingMode(core::ReportFormattingMode mode) const
{
    // Only ai depends on a model, so the other modes pass through unchanged. The readiness tested
    // is that of the preferred instruct model; another ready model does not help.
    if (mode == core::ReportFormattingMode::ai && !isInstructModelReady_.value())
        return core::ReportFormattingMode::local;
    return mode;
}

QString ReportStoreStatus::toString() const
{
    // The three texts go into a single arg call, which substitutes them in one pass; a "%1" inside
    // a failure text is therefore not taken for a placeholder.
    return QStringLiteral("ReportStoreStatus(askingKeychain: %1, unavailable: %2, writeFailure: %3)")
        .arg(askingKeychain ? QStringLiteral("true") : QStringLiteral("false"),
             unavailable ? unavailable->toString() : QStringLiteral("null"),
             writeFailure.value_or(QStringLiteral("null")));
}

std::optional<QString> AppState::newWorkRefusal() const
{
    const std::optional<core::AppError>& unavailable = reportStore_.value().unavailable;
    if (!unavailable) return std::nullopt;
    return unavailable->code();
}

QList<core::ReportPtr> AppState::reportsNewestFirst() const
{
    QList<core::ReportPtr> sorted = reports_.value().value().value_or(QList<core::ReportPtr>());
    // Sorts a copy, leaving the stored order alone. Being stable, it keeps reports with equal
    // createdAt in list order, so the result does not vary between calls. An unloaded list gives
    // an empty result.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const core::ReportPtr& a, const core::ReportPtr& b) { return a->createdAt > b->createdAt; });
    return sorted;
}

bool AppState::isRetranscriptionPending(const QString& transcriptionId) const
{
    const auto queue = operationQueue_.value();
    return std::any_of(queue.begin(), queue.end(), [&](const core::PendingOperationPtr& job) {
        const auto* retranscription = dynamic_cast<const core::PendingRetranscription*>(job.get());
        // A skipped job still counts here as long as it is queued, unlike in
        // pendingRetranscriptionFor.
        return retranscription && retranscription->transcriptionId == transcriptionId;
    });
}

bool AppState::isFormattingPending(const std::optional<QString>& reportId) const
{
    if (!reportId) return false;
    const auto queue = operationQueue_.value();
    return std::any_of(queue.begin(), queue.end(), [&](const core::PendingOperationPtr& job) {
        return job->kind() == core::PendingOperation::Kind::formatting && job->report->id == *reportId;
    });
}

bool AppState::isTranscriptionPending(const std::optional<QString>& reportId) const
{
    if (!reportId) return false;
    const auto queue = operationQueue_.value();
    return std::any_of(queue.begin(), queue.end(), [&](const core::PendingOperationPtr& job) {
        // Every kind except formatting counts as transcription, so a new kind of operation would
        // be included here by default. Queued jobs must carry a report, as it is dereferenced
        // unchecked.
        return job->kind() != core::PendingOperation::Kind::formatting && job->report->id == *reportId;
    });
}

std::shared_ptr<core::PendingRetranscription> AppState::pendingRetranscriptionFor(const QString& transcriptionId) const
{
    for (const auto& job : operationQueue_.value()) {
        // The cast shares ownership, so the caller's job stays alive even after it leaves the
        // queue.
        auto retranscription = std::dynamic_pointer_cast<core::PendingRetranscription>(job);
        if (retranscription && retranscription->transcriptionId == transcriptionId && !retranscription->skipped) {
            return retranscription;
        }
    }
    return nullptr;
}

core::ReportPtr AppState::findReport(const QString& reportId) const
{
    const auto& reports = reports_.value().value();
    if (!reports) return nullptr;
    for (const core::ReportPtr& report : *reports) {
        if (report->id == reportId) return report;
    }
    return nullptr;
}

bool AppState::holdsTakeFor(const QString& reportId) const
{
    if (!sessionRecorder_ || !sessionRecorder_->currentPath()) return false;
    // A bound take answers for its own report whatever is shown: bound to "a" while "b" is
    // selected, it gives true for "a" and false for "b".
    if (const std::optional<QString>& bound = sessionRecorder_->currentReportId()) return *bound == reportId;
    // A take started for no report belongs to the one shown.
    const auto& selected = selectedReport_.value().value();
    return selected && *selected && (*selected)->id == reportId;
}

void AppState::replaceReport(const core::ReportPtr& report)
{
    const ReportsState current = reports_.value();
    // Without a list there is nothing to replace in. A loaded list lacking this id is no error: it
    // is set again unchanged.
    if (!current.value()) throw std::logic_error("replaceReport: the report list is not loaded");
    QList<core::ReportPtr> copy = *current.value();
    for (auto& existing : copy) {
        if (existing->id == report->id) {
            existing = report;
            break;
        }
    }
    {
        // Groups list and selection, so observers never see the new report in one and the old in
        // the other. The inner block ends the group before the signal below, whose listeners then
        // find both values and the derived ones up to date.
        StateAction action;
        reports_.setValue(current.copyWith(copy));
        const SelectedReportState selected = selectedReport_.value();
        if (selected.value() && *selected.value() && (*selected.value())->id == report->id) {
            selectedReport_.setValue(selected.copyWith(report));
        }
    }
    tellSelectedReportContent();
}

void AppState::removeReport(const QString& reportId)
{
    const ReportsState current = reports_.value();
    QList<core::ReportPtr> remaining = current.value().value_or(QList<core::ReportPtr>());
    remaining.removeIf([&](const core::ReportPtr& report) { return report->id == reportId; });

    {
        StateAction action;
        reports_.setValue(current.copyWith(remaining));
        const SelectedReportState selected = selectedReport_.value();
        if (selected.value() && *selected.value() && (*selected.value())->id == reportId) {
            // Depends on reports_ having been set just above: within a group notifications wait,
            // but the new value is readable at once, so the removed report cannot be chosen again.
            // Removing the selected newest of three selects the second newest.
            const QList<core::ReportPtr> newest = reportsNewestFirst();
            selectedReport_.setValue(newest.isEmpty() ? selected.copyWith(std::nullopt)
                                                      : selected.copyWith(newest.first()));
        }
    }
    tellSelectedReportContent();
}

namespace {

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Restricted to enums that have an EnumNames specialisation, so other enums need an overload of
// their own, as LoadModelStatus has below.
template<typename E>
    requires std::is_enum_v<E> && requires
    {
        core::EnumNames<E>::type;
    }
QString text(E value)
{
    return core::enumText(value);
}

QString text(models::LoadModelStatus value)
{
    return models::toString(value);
}

QString text(const std::optional<models::LoadModelFailure>& value)
{
    return value ? QStringLiteral("LoadModelFailure.") + models::loadModelFailureName(*value) : QStringLiteral("null");
}

// Serves optionals whose content has a toString() member. Doubles and LoadModelFailure values are
// handled by the non-template overloads, which win over this one for an exact match.
template<typename T>
QString text(const std::optional<T>& value)
{
    return value ? value->toString() : QStringLiteral("null");
}

QString text(const std::optional<double>& value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString text(const core::ImportsUnderWay& value)
{
    QStringList entries;
    for (const auto& import : value) entries << import.id + QStringLiteral(" for ") + import.reportId;
    return QStringLiteral("[") + entries.join(QStringLiteral(", ")) + QStringLiteral("]");
}

template<typename T>
QString text(const core::ObjectState<T>& value)
{
    return value.toString();
}

QString text(const ReportStoreStatus& value)
{
    return value.toString();
}

QString text(const core::HotkeyChord& value)
{
    return value.toString();
}

QString text(const ModelStates& value)
{
    QStringList entries;
    for (const auto& state : value.values()) entries << state.descriptor().id + QStringLiteral(": ") + state.toString();
    return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QString text(const OperationQueue& value)
{
    QStringList entries;
    for (const auto& job : value) entries << job->toString();
    return QStringLiteral("[") + entries.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// The pointer is null while no operation is current.
QString text(const core::PendingOperationPtr& value)
{
    return value ? value->toString() : QStringLiteral("null");
}

} // namespace

QString AppState::toString() const
{
    QStringList entries;
// Builds label and member from one name: theme gives "theme: " followed by text(theme_.value()). A
// value whose type has no matching text overload stops the build here.
#define PARLAVOX_ENTRY(name) entries << QStringLiteral(#name ": ") + text(name##_.value())
    PARLAVOX_ENTRY(appConfig);
    PARLAVOX_ENTRY(reports);
    PARLAVOX_ENTRY(selectedModel);
    PARLAVOX_ENTRY(modelStates);
    PARLAVOX_ENTRY(loadModelStatus);
    PARLAVOX_ENTRY(loadModelFailure);
    // Written out by hand because the recorder is a plain pointer, not a property with a value().
    entries << QStringLiteral("sessionRecorder: ") + sessionRecorder_->toString();
    PARLAVOX_ENTRY(selectedReport);
    PARLAVOX_ENTRY(operationQueue);
    PARLAVOX_ENTRY(currentOperation);
    PARLAVOX_ENTRY(currentProgress);
    PARLAVOX_ENTRY(importsUnderWay);
    PARLAVOX_ENTRY(availableUpdate);
    PARLAVOX_ENTRY(reportStore);
// Reuses the table that declares the derived values, so a new row is logged without a change here.
#define PARLAVOX_DERIVED_ENTRY(Type, name, visibility, source, field) PARLAVOX_ENTRY(name);
    PARLAVOX_APP_STATE_DERIVED(PARLAVOX_DERIVED_ENTRY)
#undef PARLAVOX_DERIVED_ENTRY
#undef PARLAVOX_ENTRY
    return entries.join(QStringLiteral(",\n")) + QStringLiteral("\n    ");
}

} // namespace parlavox::application
