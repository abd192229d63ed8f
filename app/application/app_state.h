#pragma once

#include "app/audio/recorder_session.h"
#include "app/application/app_config.h"
#include "app/core/app_error.h"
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

// Whether the report database can take work: the keychain is being asked for its key (an
// unlock prompt may be up), or why it could not be opened. Both clear once it is open. Then,
// while its writes fail, why (the key of its description); that clears once one succeeds.
struct ReportStoreStatus {
    bool askingKeychain = false;
    std::optional<core::AppError> unavailable;
    std::optional<QString> writeFailure;

    bool operator==(const ReportStoreStatus&) const = default;
    QString toString() const;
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
#define PARLAVOX_STATE_VALUE(Type, name)                                                                               \
public:                                                                                                                \
    Type name() const                                                                                                  \
    {                                                                                                                  \
        return name##_.value();                                                                                        \
    }                                                                                                                  \
    QBindable<Type> name##Bindable()                                                                                   \
    {                                                                                                                  \
        return &name##_;                                                                                               \
    }                                                                                                                  \
    Q_SIGNAL void name##Changed();                                                                                     \
                                                                                                                       \
private:                                                                                                               \
    Q_OBJECT_BINDABLE_PROPERTY(AppState, Type, name##_, &AppState::name##Changed)

// The same, also readable from QML.
#define PARLAVOX_STATE_QML_VALUE(Type, name)                                                                           \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed BINDABLE name##Bindable)                                       \
    PARLAVOX_STATE_VALUE(Type, name)

// The derived values of the store, one row each, in declaration order:
// X(type, name, Qml or Cpp (readable from QML or not), source, configuration field).
// Source Config: the loaded configuration's field, or a new record's value while none is
// loaded (bound by bindDerivedValues from this row). Source Derived: computed by a binding
// written in bindDerivedValues; the field column is unused (_).
#define PARLAVOX_APP_STATE_DERIVED(X)                                                                                  \
    X(bool, hasUpdateToAnnounce, Qml, Derived, _)                                                                      \
    X(OptionalModelState, activeDownload, Cpp, Derived, _)                                                             \
    X(bool, isDownloadingModel, Qml, Derived, _)                                                                       \
    X(bool, isCheckingIntegrity, Qml, Derived, _)                                                                      \
    X(bool, isReadyToTranscribe, Qml, Derived, _)                                                                      \
    X(bool, hasCompletedSetup, Qml, Derived, _)                                                                        \
    X(bool, hasLLMFormattingModelSelected, Qml, Derived, _)                                                            \
    X(bool, enableSpecificAudioFormatting, Qml, Config, enableSpecificAudioFormatting)                                 \
    X(bool, enableMeasurementFormatting, Qml, Config, enableMeasurementFormatting)                                     \
    X(core::ReportFormattingMode, preferredFormattingMode, Cpp, Config, reportFormattingMode)                          \
    X(bool, prefersBeautifyLLMFormatting, Qml, Config, enableBeautifyLLMFormatting)                                    \
    X(core::FormattingModelResidency, formattingModelResidency, Cpp, Config, formattingModelResidency)                 \
    X(bool, enableLiveTranscription, Qml, Config, enableLiveTranscription)                                             \
    X(core::ParlavoxTheme, theme, Cpp, Config, theme)                                                                  \
    X(bool, enableKeyboardShortcuts, Qml, Config, enableKeyboardShortcuts)                                             \
    X(bool, showShortcutHints, Qml, Derived, _)                                                                        \
    X(bool, askTitleOnCreate, Qml, Config, askTitleOnCreate)                                                           \
    X(bool, enableGlobalHotkey, Qml, Config, enableGlobalHotkey)                                                       \
    X(core::HotkeyChord, globalHotkey, Cpp, Derived, _)                                                                \
    X(core::InterfaceSize, interfaceSize, Cpp, Config, interfaceSize)                                                  \
    X(bool, insertIntoActiveApp, Qml, Config, insertIntoActiveApp)                                                     \
    X(core::DictationTargetPolicy, dictationTargetPolicy, Cpp, Config, dictationTargetPolicy)                          \
    X(core::DictationDeliveryMode, dictationDeliveryMode, Cpp, Config, dictationDeliveryMode)                          \
    X(bool, formatDictationInsertion, Qml, Config, formatDictationInsertion)                                           \
    X(core::ReportFormattingMode, dictationFormattingMode, Cpp, Config, dictationFormattingMode)                       \
    X(OptionalModelDescriptor, preferredInstructModel, Cpp, Derived, _)                                                \
    X(bool, isInstructModelReady, Qml, Derived, _)                                                                     \
    X(core::ReportFormattingMode, formattingMode, Cpp, Derived, _)                                                     \
    X(bool, enableReportFormatting, Qml, Derived, _)                                                                   \
    X(bool, isFormattingDegraded, Qml, Derived, _)                                                                     \
    X(bool, showsFormattingDegradedNotice, Qml, Derived, _)                                                            \
    X(bool, enableBeautifyLLMFormatting, Qml, Derived, _)

#define PARLAVOX_STATE_VALUE_Qml(Type, name) PARLAVOX_STATE_QML_VALUE(Type, name)
#define PARLAVOX_STATE_VALUE_Cpp(Type, name) PARLAVOX_STATE_VALUE(Type, name)
#define PARLAVOX_STATE_DERIVED_VALUE(Type, name, visibility, source, field)                                            \
    PARLAVOX_STATE_VALUE_##visibility(Type, name)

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
    // Why the last activation failed; none while one runs and after a success.
    PARLAVOX_STATE_VALUE(std::optional<models::LoadModelFailure>, loadModelFailure)
    PARLAVOX_STATE_VALUE(SelectedReportState, selectedReport)
    PARLAVOX_STATE_VALUE(OperationQueue, operationQueue)
    PARLAVOX_STATE_VALUE(core::PendingOperationPtr, currentOperation)
    // The share of the current operation done, while its engine tells it.
    PARLAVOX_STATE_VALUE(std::optional<double>, currentProgress)
    // The dropped files being converted, in drop order.
    PARLAVOX_STATE_VALUE(core::ImportsUnderWay, importsUnderWay)
    PARLAVOX_STATE_VALUE(OptionalAvailableUpdate, availableUpdate)
    PARLAVOX_STATE_VALUE(ReportStoreStatus, reportStore)

    // Derived values, in declaration order; each notifies only when its result changes.
    PARLAVOX_APP_STATE_DERIVED(PARLAVOX_STATE_DERIVED_VALUE)

public:
    explicit AppState(QObject* parent = nullptr);
    // The session recorder records through `recorder` instead of Qt Multimedia.
    explicit AppState(std::unique_ptr<audio::MicrophoneRecorder> recorder, QObject* parent = nullptr);

    audio::RecorderSession* sessionRecorder() const { return sessionRecorder_; }

    // A plain reading of the configuration (observes appConfig); true with none loaded.
    bool enableLexiconCorrection() const;

    // Setters: a value equal to the current one changes nothing and notifies nobody.
    void setAppConfig(const ConfigState& value) { appConfig_.setValue(value); }
    // Also tells the followers of the selection when the selected report is in the list.
    void setReports(const ReportsState& value);
    void setSelectedModel(const OptionalModelDescriptor& value) { selectedModel_.setValue(value); }
    void setLoadModelStatus(models::LoadModelStatus value) { loadModelStatus_.setValue(value); }
    void setLoadModelFailure(std::optional<models::LoadModelFailure> value) { loadModelFailure_.setValue(value); }
    void setSelectedReport(const SelectedReportState& value) { selectedReport_.setValue(value); }
    void setCurrentOperation(const core::PendingOperationPtr& value) { currentOperation_.setValue(value); }
    void setCurrentProgress(std::optional<double> value) { currentProgress_.setValue(value); }
    void setImportsUnderWay(const core::ImportsUnderWay& value) { importsUnderWay_.setValue(value); }
    void setAvailableUpdate(const OptionalAvailableUpdate& value) { availableUpdate_.setValue(value); }
    void setReportStore(const ReportStoreStatus& value) { reportStore_.setValue(value); }

    // Changes of the model-state map and of the queue (the values are replaced by copies).
    void putModelState(const models::ModelState& state);
    void removeModelState(const QString& modelId);
    void appendOperation(const core::PendingOperationPtr& operation);
    void removeOperation(const core::PendingOperationPtr& operation);

    // Queries.
    // The reason new reports and dictations are refused (the translation key of why the report
    // store is unavailable), or none when they are accepted.
    std::optional<QString> newWorkRefusal() const;
    OptionalModelState modelStateOf(const OptionalModelDescriptor& descriptor) const;
    core::ReportFormattingMode effectiveFormattingMode(core::ReportFormattingMode mode) const;
    QList<core::ReportPtr> reportsNewestFirst() const;
    // The listed report with that id, or none.
    core::ReportPtr findReport(const QString& reportId) const;
    // Whether the recorder holds a take (recording or paused) for that report (the selected
    // one for a take started for none).
    bool holdsTakeFor(const QString& reportId) const;
    bool isRetranscriptionPending(const QString& transcriptionId) const;
    bool isFormattingPending(const std::optional<QString>& reportId) const;
    bool isTranscriptionPending(const std::optional<QString>& reportId) const;
    std::shared_ptr<core::PendingRetranscription> pendingRetranscriptionFor(const QString& transcriptionId) const;

    // Mutations. replaceReport throws std::logic_error while no report list is loaded.
    void replaceReport(const core::ReportPtr& report);
    void removeReport(const QString& reportId);

    // Every observable and derived value, in declaration order, for logs.
    QString toString() const;

Q_SIGNALS:
    // The report list was set again with the selected report in it (emitted once the whole
    // mutation is done): that report's takes or texts may have changed in place (the start
    // fills the takes in after the rows). The followers of the selection listen to this and
    // to selectedReportChanged, never to the whole list.
    void selectedReportContentChanged();

private:
    bool listsSelectedReport() const;
    void tellSelectedReportContent();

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
