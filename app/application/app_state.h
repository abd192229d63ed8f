#pragma once

#include "app/audio/recorder_session.h"
#include "app/application/app_config.h"
#include "app/core/available_update.h"
#include "app/core/hotkey_chord.h"
#include "app/core/object_state.h"
#include "app/core/pending_operation.h"
#include "app/core/report.h"
#include "app/core/settings_enums.h"
#include "app/models/load_model_status.h"
#include "app/models/model_descriptor.h"
#include "app/models/model_state.h"

#include <QList>
#include <QObject>
#include <QProperty>

#include <memory>
#include <optional>

namespace parlavox::application {

// The state of every model by id, in the order the ids were first put in.
class ModelStates {
public:
    std::optional<models::ModelState> value(const QString& modelId) const;
    const QList<models::ModelState>& values() const { return values_; }
    bool isEmpty() const { return values_.isEmpty(); }
    // Replaces the state of its id in place, or appends it.
    void put(const models::ModelState& state);
    void remove(const QString& modelId);

    bool operator==(const ModelStates&) const = default;

private:
    QList<models::ModelState> values_;
};

using ConfigState = core::ObjectState<AppConfig>;
using ReportsState = core::ObjectState<QList<core::ReportPtr>>;
using SelectedReportState = core::ObjectState<core::ReportPtr>;
using OptionalModelDescriptor = std::optional<models::ModelDescriptor>;
using OptionalModelState = std::optional<models::ModelState>;
using OptionalAvailableUpdate = std::optional<core::AvailableUpdate>;
using OperationQueue = QList<core::PendingOperationPtr>;

// One observable value of the store: getter, bindable, change signal (emitted only when the
// value changes) and storage.
#define PARLAVOX_STATE_VALUE(Type, name)                                                                 \
public:                                                                                                  \
    Type name() const { return name##_.value(); }                                                       \
    QBindable<Type> name##Bindable() { return &name##_; }                                               \
    Q_SIGNAL void name##Changed();                                                                       \
                                                                                                         \
private:                                                                                                 \
    Q_OBJECT_BINDABLE_PROPERTY(AppState, Type, name##_, &AppState::name##Changed)

// The same, also readable from QML.
#define PARLAVOX_STATE_QML_VALUE(Type, name)                                                             \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed BINDABLE name##Bindable)                         \
    PARLAVOX_STATE_VALUE(Type, name)

// The single observable store of the main engine: what the application shows and works on,
// and every setting and readiness flag derived from it. UI thread only.
class AppState : public QObject {
    Q_OBJECT

    // Observables, in declaration order (the recorder, never replaced, is sessionRecorder()).
    PARLAVOX_STATE_VALUE(ConfigState, appConfig)
    PARLAVOX_STATE_VALUE(ReportsState, reports)
    PARLAVOX_STATE_VALUE(OptionalModelDescriptor, selectedModel)
    PARLAVOX_STATE_VALUE(ModelStates, modelStates)
    PARLAVOX_STATE_VALUE(models::LoadModelStatus, loadModelStatus)
    PARLAVOX_STATE_VALUE(SelectedReportState, selectedReport)
    PARLAVOX_STATE_VALUE(OperationQueue, operationQueue)
    PARLAVOX_STATE_VALUE(core::PendingOperationPtr, currentOperation)
    PARLAVOX_STATE_VALUE(OptionalAvailableUpdate, availableUpdate)

    // Derived values, in declaration order; each notifies only when its result changes.
    PARLAVOX_STATE_QML_VALUE(bool, hasUpdateToAnnounce)
    PARLAVOX_STATE_VALUE(OptionalModelState, activeDownload)
    PARLAVOX_STATE_QML_VALUE(bool, isDownloadingModel)
    PARLAVOX_STATE_QML_VALUE(bool, isCheckingIntegrity)
    PARLAVOX_STATE_QML_VALUE(bool, isReadyToTranscribe)
    PARLAVOX_STATE_QML_VALUE(bool, hasCompletedSetup)
    PARLAVOX_STATE_QML_VALUE(bool, hasLLMFormattingModelSelected)
    PARLAVOX_STATE_QML_VALUE(bool, enableSpecificAudioFormatting)
    PARLAVOX_STATE_QML_VALUE(bool, enableMeasurementFormatting)
    PARLAVOX_STATE_VALUE(core::ReportFormattingMode, preferredFormattingMode)
    PARLAVOX_STATE_QML_VALUE(bool, prefersBeautifyLLMFormatting)
    PARLAVOX_STATE_VALUE(core::FormattingModelResidency, formattingModelResidency)
    PARLAVOX_STATE_QML_VALUE(bool, enableLiveTranscription)
    PARLAVOX_STATE_VALUE(core::ParlavoxTheme, theme)
    PARLAVOX_STATE_QML_VALUE(bool, enableKeyboardShortcuts)
    PARLAVOX_STATE_QML_VALUE(bool, showShortcutHints)
    PARLAVOX_STATE_QML_VALUE(bool, askTitleOnCreate)
    PARLAVOX_STATE_QML_VALUE(bool, enableGlobalHotkey)
    PARLAVOX_STATE_VALUE(core::HotkeyChord, globalHotkey)
    PARLAVOX_STATE_VALUE(core::InterfaceSize, interfaceSize)
    PARLAVOX_STATE_QML_VALUE(bool, insertIntoActiveApp)
    PARLAVOX_STATE_VALUE(core::DictationTargetPolicy, dictationTargetPolicy)
    PARLAVOX_STATE_VALUE(core::DictationDeliveryMode, dictationDeliveryMode)
    PARLAVOX_STATE_QML_VALUE(bool, formatDictationInsertion)
    PARLAVOX_STATE_VALUE(core::ReportFormattingMode, dictationFormattingMode)
    PARLAVOX_STATE_VALUE(OptionalModelDescriptor, preferredInstructModel)
    PARLAVOX_STATE_QML_VALUE(bool, isInstructModelReady)
    PARLAVOX_STATE_VALUE(core::ReportFormattingMode, formattingMode)
    PARLAVOX_STATE_QML_VALUE(bool, enableReportFormatting)
    PARLAVOX_STATE_QML_VALUE(bool, isFormattingDegraded)
    PARLAVOX_STATE_QML_VALUE(bool, showsFormattingDegradedNotice)
    PARLAVOX_STATE_QML_VALUE(bool, enableBeautifyLLMFormatting)

public:
    explicit AppState(QObject* parent = nullptr);

    audio::RecorderSession* sessionRecorder() const { return sessionRecorder_; }

    // A plain reading of the configuration (observes appConfig); true with none loaded.
    bool enableLexiconCorrection() const;

    // Setters: a value equal to the current one changes nothing and notifies nobody.
    void setAppConfig(const ConfigState& value) { appConfig_.setValue(value); }
    void setReports(const ReportsState& value) { reports_.setValue(value); }
    void setSelectedModel(const OptionalModelDescriptor& value) { selectedModel_.setValue(value); }
    void setLoadModelStatus(models::LoadModelStatus value) { loadModelStatus_.setValue(value); }
    void setSelectedReport(const SelectedReportState& value) { selectedReport_.setValue(value); }
    void setCurrentOperation(const core::PendingOperationPtr& value) { currentOperation_.setValue(value); }
    void setAvailableUpdate(const OptionalAvailableUpdate& value) { availableUpdate_.setValue(value); }

    // Changes of the model-state map and of the queue (the values are replaced by copies).
    void putModelState(const models::ModelState& state);
    void removeModelState(const QString& modelId);
    void appendOperation(const core::PendingOperationPtr& operation);
    void removeOperation(const core::PendingOperationPtr& operation);

    // Queries.
    OptionalModelState modelStateOf(const OptionalModelDescriptor& descriptor) const;
    core::ReportFormattingMode effectiveFormattingMode(core::ReportFormattingMode mode) const;
    QList<core::ReportPtr> reportsNewestFirst() const;
    bool isRetranscriptionPending(const QString& transcriptionId) const;
    bool isFormattingPending(const std::optional<QString>& reportId) const;
    bool isTranscriptionPending(const std::optional<QString>& reportId) const;
    std::shared_ptr<core::PendingRetranscription> pendingRetranscriptionFor(const QString& transcriptionId) const;

    // Mutations. replaceReport throws std::logic_error while no report list is loaded.
    void replaceReport(const core::ReportPtr& report);
    void removeReport(const QString& reportId);

    // Every observable and derived value, in declaration order, for logs.
    QString toString() const;

private:
    void bindDerivedValues();

    audio::RecorderSession* sessionRecorder_ = nullptr;
};

#undef PARLAVOX_STATE_QML_VALUE
#undef PARLAVOX_STATE_VALUE

// Groups the writes of one action: observers see the end state once.
class StateAction {
public:
    StateAction() { Qt::beginPropertyUpdateGroup(); }
    ~StateAction() { Qt::endPropertyUpdateGroup(); }
    StateAction(const StateAction&) = delete;
    StateAction& operator=(const StateAction&) = delete;
};

} // namespace parlavox::application
