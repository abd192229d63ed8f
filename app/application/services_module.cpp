#include "app/application/services_module.h"

#include "app/application/app_config_repository.h"
#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/config_input_device_store.h"
#include "app/application/dictation_controller.h"
#include "app/application/kept_takes.h"
#include "app/application/managed_instruct_model_files.h"
#include "app/application/model_activation.h"
#include "app/application/update_checker.h"
#include "app/application/window_bounds_service.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/audio_importer.h"
#include "app/audio/microphone_test_controller.h"
#include "app/audio/recorder_service.h"
#include "app/audio/take_audio_cache.h"
#include "app/audio/take_player.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/core/pending_operation.h"
#include "app/core/preferences_store.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/global_hotkey_client.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/layout/formatting_outcomes.h"
#include "app/layout/llama_server_manager.h"
#include "app/models/model_catalogue.h"
#include "app/models/model_manager.h"
#include "app/speech/live_transcriber.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/data_retention.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "app/storage/store_take_audio.h"
#include "app/text/lexicon_cache.h"
#include "app/text/lexicon_corrector.h"
#include "app/text/transcript_post_processor.h"

namespace parlavox::application {

ServicesModule::ServicesModule(const ConfigModule& config, ServicesModuleInputs inputs) : inputs_(inputs)
{
    Q_UNUSED(config);
    const ReleaseSettings release = ReleaseSettings::fromEnvironment();
    releaseHttpClient_.reset(createReleaseHttpClient());
    releaseClient_ = std::make_unique<ReleaseClient>(*releaseHttpClient_, release.endpoint);
    updateChecker_ = std::make_unique<UpdateChecker>(*releaseClient_, release.productWebPage);
    engines_ = std::make_unique<speech::TranscriptionEngines>();
    postProcessor_ = std::make_unique<text::TranscriptPostProcessor>();
    lexiconCache_ = std::make_shared<text::LexiconCache>();
    lexiconCorrector_ = std::make_unique<text::LexiconCorrector>(lexiconCache_);
    modelManager_ = std::make_unique<models::ModelManager>(inputs_.preferences);
    instructFiles_ = std::make_unique<ManagedInstructModelFiles>(*modelManager_);
    llamaServer_ = std::make_unique<layout::LlamaServerManager>(*instructFiles_);
    audioImporter_ = std::make_unique<audio::AudioImporter>(inputs_.messenger);
    reportRepository_ = std::make_unique<storage::ReportRepository>(inputs_.database);
    reportService_ = std::make_unique<storage::ReportService>(*reportRepository_, &inputs_.notices,
                                                              storage::takeAudioStore(*reportRepository_));
    takeAudioCache_ = std::make_unique<audio::TakeAudioCache>(
        [repository = reportRepository_.get()](const QString& takeId) {
            return repository->readRecordingAudio(takeId);
        });
    takePlayer_ = std::make_unique<audio::TakePlayer>(*takeAudioCache_);
    AppState& state = inputs_.state;
    dataRetention_ = std::make_unique<storage::DataRetention>(
        inputs_.database, *reportService_,
        [&state]() -> std::optional<bool> {
            const auto& config = state.appConfig().value();
            return config ? std::optional(config->keepDataOnClose) : std::nullopt;
        },
        [cache = takeAudioCache_.get(), player = takePlayer_.get()]() {
            return audio::releasePlaybackCache(*cache, [player] { return player->stop(); });
        },
        // Erasing at close keeps only the takes still waiting in the queue: the kept ones go
        // with the rest of the data, as their notice said.
        [this] { audio::clearAudioCache(queuedTakeFiles()); });
    appController_ = std::make_unique<AppController>(state, *engines_, *modelManager_, *llamaServer_,
                                                     inputs_.configRepository, *reportService_, *takeAudioCache_,
                                                     *postProcessor_, *lexiconCorrector_, inputs_.notices);
    modelActivation_ = std::make_unique<ModelActivation>(state, *appController_, inputs_.configRepository,
                                                         inputs_.notices, *modelManager_, *engines_);
    inputDeviceStore_ = std::make_unique<ConfigInputDeviceStore>(inputs_.configRepository, *appController_);
    recorderService_ = std::make_unique<audio::RecorderService>(*inputDeviceStore_);
    microphoneTest_ = std::make_unique<audio::MicrophoneTestController>(*recorderService_);
    startDictationServices();
    windowBounds_ = std::make_unique<WindowBoundsService>(*appController_, inputs_.configRepository);
}

void ServicesModule::startDictationServices()
{
    AppState& state = inputs_.state;
    speech::TranscriptionEngines& engines = *engines_;
    text::TranscriptPostProcessor& postProcessor = *postProcessor_;
    liveTranscriber_ = std::make_unique<speech::LiveTranscriber>(
        *state.sessionRecorder(),
        speech::LiveTranscriberInputs{
            [&state] { return state.enableLiveTranscription() && state.isReadyToTranscribe(); },
            [&state] { return state.currentOperation() != nullptr; },
            [&state, &engines]() -> speech::TranscriptionEngine& {
                const auto& selected = state.selectedModel();
                return engines.engineFor(selected ? selected->engine
                                                  : models::ModelCatalogue::defaultTranscriptionModel().engine);
            },
            [&state, &postProcessor](QString text, QString language) {
                return postProcessor.process(
                    std::move(text), std::move(language),
                    {state.enableSpecificAudioFormatting(), state.enableMeasurementFormatting()});
            }});

    targetClient_ = std::make_unique<desktop::DictationTargetClient>(inputs_.messenger);
    AppController& controller = *appController_;
    delivery_ = std::make_unique<desktop::DictationDeliveryService>(
        desktop::DictationDeliveryService::Settings{
            state.insertIntoActiveAppBindable(), state.dictationTargetPolicyBindable(),
            state.dictationDeliveryModeBindable(), state.formatDictationInsertionBindable(),
            state.dictationFormattingModeBindable()},
        *targetClient_,
        [&controller](QString text, core::ReportFormattingMode mode) {
            return layout::layOutForInsertion(std::move(text), mode, controller.formattingContext(),
                                              controller.modelLayout());
        },
        inputs_.notices);
    // Each finished take goes to the target armed when its dictation started.
    desktop::DictationDeliveryService* delivery = delivery_.get();
    outcomes_ = controller.outcomes().subscribe([delivery](const TranscriptionOutcome& outcome) {
        if (!outcome.dictationTarget || !outcome.transcription) return;
        core::startDetached(delivery->handleOutcome(outcome.dictationTarget, outcome.transcription->content),
                            QStringLiteral("the dictation delivery"));
    });
    // The queue gives back the tokens of takes that end without an outcome.
    desktop::DictationTargetClient* client = targetClient_.get();
    controller.setTargetReleaser([client](const core::DictationTargetArming& target) {
        if (!target.token) return;
        core::startDetached(client->releaseDictationTarget(*target.token),
                            QStringLiteral("releasing a dictation target"));
    });

    dictation_ = std::make_unique<DictationController>(state, controller, *recorderService_, *liveTranscriber_,
                                                       *delivery_, *audioImporter_, inputs_.notices);
    DictationController* dictation = dictation_.get();
    keptTakes_ = std::make_unique<KeptTakes>(state, controller, [dictation](QStringList paths, QString language) {
        return dictation->importAudioFiles(std::move(paths), std::move(language));
    });
    hotkeyClient_ = std::make_unique<desktop::GlobalHotkeyClient>(inputs_.messenger);
    globalHotkey_ = std::make_unique<desktop::GlobalHotkeyService>(
        desktop::GlobalHotkeyService::Settings{state.enableGlobalHotkeyBindable(), state.globalHotkeyBindable()},
        *hotkeyClient_, *dictation_, inputs_.notices);
}

ServicesModule::~ServicesModule()
{
    outcomes_.cancel();
    if (appController_) appController_->dispose();
}

QStringList ServicesModule::takeFilesToKeep() const
{
    return appController_->keptTakeFiles() + queuedTakeFiles();
}

QStringList ServicesModule::queuedTakeFiles() const
{
    QStringList files;
    for (const core::PendingOperationPtr& operation : inputs_.state.operationQueue()) {
        if (const auto* take = dynamic_cast<const core::PendingTranscription*>(operation.get())) {
            files << take->audioPath;
        }
    }
    return files;
}

} // namespace parlavox::application
