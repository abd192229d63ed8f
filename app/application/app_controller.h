#pragma once

#include "app/application/ai_formatting_chain.h"
#include "app/application/app_config.h"
#include "app/application/app_formatting_context.h"
#include "app/application/formatting_jobs.h"
#include "app/application/managed_instruct_model_files.h"
#include "app/application/operation_queue_runner.h"
#include "app/application/transcription_jobs.h"
#include "app/application/transcription_outcomes.h"
#include "app/core/reactive_controller.h"
#include "app/core/async_mutex.h"
#include "app/core/settings_enums.h"
#include "app/layout/model_layout_service.h"
#include "app/models/model_descriptor.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>
#include <type_traits>

namespace parlavox::audio {
class TakeAudioCache;
}
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::layout {
class LlamaServerManager;
}
namespace parlavox::models {
class ModelManager;
}
namespace parlavox::speech {
class TranscriptionEngines;
}
namespace parlavox::storage {
class ReportService;
}
namespace parlavox::text {
class LexiconCorrector;
class TranscriptPostProcessor;
} // namespace parlavox::text

namespace parlavox::application {

class AppConfigRepository;
class AppState;

// The central controller of the App: start-up loading, the operation queue (transcription,
// retranscription and layout jobs run one at a time), the stream of finished transcriptions,
// the serial chain of model layouts, and saving the settings record with its setters, each a
// read-modify-write of the whole stored record.
class AppController : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    static inline const QString settingsResetTitleKey = QStringLiteral("errorSettingsResetTitle");
    static inline const QString settingsResetDescriptionKey = QStringLiteral("errorSettingsResetDescription");
    static inline const QString takeNotQueuedTitleKey = QStringLiteral("errorTakeNotQueuedTitle");
    static inline const QString takeNotQueuedDescriptionKey = QStringLiteral("errorTakeNotQueuedDescription");

    using ReleaseTarget = TranscriptionJobs::ReleaseTarget;

    AppController(AppState& state, speech::TranscriptionEngines& engines, models::ModelManager& modelManager,
                  layout::LlamaServerManager& llamaServer, AppConfigRepository& configRepository,
                  storage::ReportService& reports, audio::TakeAudioCache& takeAudio,
                  text::TranscriptPostProcessor& postProcessor, text::LexiconCorrector& corrector,
                  core::AppNotices& notices, QObject* parent = nullptr);
    ~AppController() override;

    // Loads the configuration and the reports into the store; the first call also follows the
    // model states, resumes the queue when the model becomes ready, applies the layout model's
    // residency, stops the layout server when leaving ai mode, and scans the model files.
    // The reports load while the model states are set up: their rows reach an empty store as
    // soon as they are read, still loading, and their takes follow. `modelsReady` is called
    // once the configuration and the model states are in the store, while the reports may
    // still be loading; completes when everything is loaded.
    QCoro::Task<> start(std::function<void()> modelsReady = {});

    // Queue operations; each runs the queue without waiting for it.
    void enqueueTranscription(core::ReportPtr report, QString language, QString audioPath,
                              std::optional<std::chrono::microseconds> duration,
                              std::optional<core::DictationTargetArming> dictationTarget,
                              bool enableSpecificAudioFormatting);
    void enqueueRetranscription(QString language, core::ReportPtr report, core::TranscriptionPtr take);
    void enqueueReportRetranscription(QString language, core::ReportPtr report);
    void enqueueFormatting(bool beautify, QString language, core::ReportPtr report);
    QCoro::Task<> runQueue();

    // A new report titled `title`, appended to the list and selected, then stored (a failed
    // write is logged and the report stays in memory). None while the report store is
    // unavailable (AppState::newWorkRefusal): nothing is created then.
    QCoro::Task<core::ReportPtr> createReport(QString title);

    // A finished take that could not be queued (no report to receive it): the user hears it, the
    // target is released and the WAV stays in the audio cache, kept by the close.
    void reportUnqueuedTake(const QString& audioPath, std::optional<core::DictationTargetArming> dictationTarget);
    // The audio files of the takes the user was told are kept: left by a run that ended without
    // its close, not queued, or whose transcription failed. Closing leaves them in the audio
    // cache for the next start.
    QStringList keptTakeFiles() const { return keptTakeFiles_; }
    // Keeps a take's audio file through the next closes, until it is added or discarded, with
    // the report it is for when known.
    void keepTakeFile(const QString& audioPath, std::optional<QString> reportId = std::nullopt);
    // The report a kept take is for: the one it was kept with, else the one its file names.
    std::optional<QString> keptTakeReportId(const QString& audioPath) const;

    // Finished transcriptions for delivery into another application.
    TranscriptionOutcomes& outcomes() { return *outcomes_; }
    void emitOutcome(core::TranscriptionPtr take, std::optional<core::DictationTargetArming> dictationTarget);
    // Who gives capture tokens back to the Runner (the delivery service).
    void setTargetReleaser(ReleaseTarget release);
    // Gives a captured target back (a take that ends without an outcome). Never throws.
    void releaseTarget(const core::DictationTargetArming& target) const;

    // Runs a model layout after every model layout asked for before it has ended.
    QCoro::Task<layout::FormattingOutcome>
    runAiFormattingSerially(std::function<QCoro::Task<layout::FormattingOutcome>()> step);
    layout::FormattingContext& formattingContext() { return formattingContext_; }
    layout::ModelLayoutService& modelLayout() { return modelLayout_; }

    // Closes the outcome stream, then releases the reactions and subscriptions.
    void dispose();

    // Writes the record and publishes it on AppState.appConfig. Never throws: a failed write
    // leaves the previous record with the error on the store.
    QCoro::Task<> saveConfig(AppConfig config);

    // Loads the stored record, lets change() edit it and saves it. Runs one at a time, so
    // overlapping changes never drop each other. A record that cannot be loaded throws.
    QCoro::Task<> updateConfig(std::function<void(AppConfig&)> change);

    // Loads the stored record, sets one field to `value` and saves it (through updateConfig).
    template<typename Field>
    QCoro::Task<> setConfigField(Field AppConfig::*field, std::type_identity_t<Field> value)
    {
        return updateConfig([field, value = std::move(value)](AppConfig& config) { config.*field = value; });
    }

    // An omitted argument leaves its field as stored.
    QCoro::Task<> setGlobalHotkey(std::optional<bool> enabled, std::optional<core::HotkeyChord> chord);
    // A new layout mode also brings back the degraded-layout notice.
    QCoro::Task<> setReportFormattingMode(core::ReportFormattingMode mode);
    QCoro::Task<> setOverlayPosition(double x, double y);

    // Model operations of the settings (app_controller_models.cpp).
    static inline const QString downloadSuccessTitleKey = QStringLiteral("notificationDownloadModelSuccessTitle");
    static inline const QString downloadSuccessDescriptionKey = QStringLiteral(
        "notificationDownloadModelSuccessDescription");
    static inline const QString downloadErrorTitleKey = QStringLiteral("notificationDownloadModelErrorTitle");

    // Makes the model the chosen instruct model.
    QCoro::Task<> setInstructModel(models::ModelDescriptor descriptor);
    // Has the model ready and announces it; a first instruct model becomes the writing model
    // and, when none was ready before, the layout switches to it. A model failure becomes an
    // error notice (none when cancelled); other exceptions reach the caller.
    QCoro::Task<> downloadModel(models::ModelDescriptor descriptor);
    // Chooses the model as the writing model while none is chosen.
    QCoro::Task<> adoptFirstInstructModel(models::ModelDescriptor descriptor);
    // Lays reports out with the model unless that is already the preferred mode.
    QCoro::Task<> switchReportFormattingToAi();
    // Unloads it when selected, stops the layout server holding it, deletes its files and
    // forgets it as the chosen model of its kind. A failing step ends the sequence.
    QCoro::Task<> deleteModel(models::ModelDescriptor descriptor);
    // Bytes of the files under the models folder, counted on a worker.
    QCoro::Task<qint64> modelStorageSize();

private:
    QCoro::Task<> runJob(core::PendingOperationPtr job);
    // A new take's job; a failure keeps its audio file before it reaches the queue.
    QCoro::Task<> runTranscription(std::shared_ptr<core::PendingTranscription> job);

    AppState& state_;
    speech::TranscriptionEngines& engines_;
    models::ModelManager& modelManager_;
    layout::LlamaServerManager& llamaServer_;
    AppConfigRepository& configRepository_;
    storage::ReportService& reports_;
    core::AppNotices& notices_;
    core::AsyncMutex configMutex_;

    TranscriptionOutcomes* outcomes_;
    AiFormattingChain aiChain_;
    AppFormattingContext formattingContext_;
    ManagedInstructModelFiles instructFiles_;
    layout::ModelLayoutService modelLayout_;
    TranscriptionJobs transcriptionJobs_;
    FormattingJobs formattingJobs_;
    OperationQueueRunner queue_;
    ReleaseTarget releaseTarget_;
    QStringList keptTakeFiles_;
    QHash<QString, QString> keptTakeReports_;
    bool started_ = false;

    QCoro::Task<> loadReports();
    QCoro::Task<> followModels();
};

} // namespace parlavox::application
