/*
 * Builds the application's services over the objects in the inputs, wires them together and takes
 * them down again. The constructor runs from the release client through speech, text, models and
 * storage to the controller, then startDictationServices() adds what dictation needs on top.
 * Services meet through constructor references and through small callbacks that read the shared
 * AppState when called. A finished transcription travels from the controller's outcomes to the
 * delivery service, while a target without an outcome goes back through the releaser. The
 * destructor cuts that path before the services go.
 */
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

// The calls to make() follow the order of the Owned list, because destruction goes by position in
// that list and not by the order of the calls. A new service needs the same place in both:
// TakePlayer, for example, is built after TakeAudioCache and destroyed before it. get<T>()
// dereferences the slot without a check, so it may be called only once T is built.
ServicesModule::ServicesModule(const ConfigModule& config, ServicesModuleInputs inputs) : inputs_(inputs)
{
    Q_UNUSED(config);
    const ReleaseSettings release = ReleaseSettings::fromEnvironment();
    // The factory hands over a finished object, so the slot takes it directly; make() would
    // construct one itself.
    owned_.slot<QNetworkAccessManager>().reset(createReleaseHttpClient());
    make<ReleaseClient>(get<QNetworkAccessManager>(), release.endpoint);
    make<UpdateChecker>(get<ReleaseClient>(), release.productWebPage);
    make<speech::TranscriptionEngines>();
    make<text::TranscriptPostProcessor>();
    // Shared between the corrector and this module, whose get<text::LexiconCache>() dereferences
    // it, so it must exist before either is used.
    lexiconCache_ = std::make_shared<text::LexiconCache>();
    make<text::LexiconCorrector>(lexiconCache_);
    // Each of these three stands on the one before: the server manager reaches the model files
    // through ManagedInstructModelFiles, which asks the model manager.
    make<models::ModelManager>(inputs_.preferences);
    make<ManagedInstructModelFiles>(get<models::ModelManager>());
    make<layout::LlamaServerManager>(get<ManagedInstructModelFiles>());
    make<audio::AudioImporter>(inputs_.messenger);
    make<storage::ReportRepository>(inputs_.database);
    make<storage::ReportService>(get<storage::ReportRepository>(), &inputs_.notices,
                                 storage::takeAudioStore(get<storage::ReportRepository>()));
    // The store hears what the report database waits for, why it could not be opened and why
    // its writes fail.
    storage::DatabaseProvider& database = inputs_.database;
    storage::ReportService& reports = get<storage::ReportService>();
    // Either signal republishes all three values, read afresh, so news from the database cannot
    // put back an outdated write failure, nor the reverse.
    const auto publishStoreStatus = [&state = inputs_.state, &database, &reports] {
        state.setReportStore({database.isAskingKeychain(), database.openFailure(), reports.writeFailure()});
    };
    // The state is the context object of both connections: they end with it or with their sender,
    // whichever goes first.
    QObject::connect(&database, &storage::DatabaseProvider::statusChanged, &inputs_.state, publishStoreStatus);
    QObject::connect(&reports, &storage::ReportService::writeFailureChanged, &inputs_.state, publishStoreStatus);
    // The cache knows nothing of the repository but this loader, which fetches a take's audio by
    // its id. The raw pointer holds because the repository stands earlier in the Owned list and so
    // outlives the cache.
    make<audio::TakeAudioCache>([repository = &get<storage::ReportRepository>()](const QString& takeId) {
        return repository->readRecordingAudio(takeId);
    });
    make<audio::TakePlayer>(get<audio::TakeAudioCache>());
    AppState& state = inputs_.state;
    // Retention gets callbacks instead of values, so the choice and the queue are those of the
    // moment it asks, not those of start-up.
    make<storage::DataRetention>(
        inputs_.database, get<storage::ReportService>(),
        [&state]() -> std::optional<bool> {
            // Without a loaded configuration the answer is nullopt, which keeps "not known" apart
            // from a user's explicit false.
            const auto& config = state.appConfig().value();
            return config ? std::optional(config->keepDataOnClose) : std::nullopt;
        },
        [cache = &get<audio::TakeAudioCache>(), player = &get<audio::TakePlayer>()]() {
            // The player's stop goes along with the cache, since a take may still be playing from
            // it. Both are built before DataRetention and destroyed after it, so the pointers stay
            // valid.
            return audio::releasePlaybackCache(*cache, [player] { return player->stop(); });
        },
        // Erasing at close keeps only the takes still waiting in the queue: the kept ones go
        // with the rest of the data, as their notice said.
        [this] { audio::clearAudioCache(queuedTakeFiles()); });
    // The controller joins the speech, model, storage and text services, so it comes after them;
    // model activation, the input device store and the dictation services below all take a
    // reference to it.
    make<AppController>(state, get<speech::TranscriptionEngines>(), get<models::ModelManager>(),
                        get<layout::LlamaServerManager>(), inputs_.configRepository, get<storage::ReportService>(),
                        get<audio::TakeAudioCache>(), get<text::TranscriptPostProcessor>(),
                        get<text::LexiconCorrector>(), inputs_.notices);
    make<ModelActivation>(state, get<AppController>(), inputs_.configRepository, inputs_.notices,
                          get<models::ModelManager>(), get<speech::TranscriptionEngines>());
    // The recorder learns its input device through this store, and the microphone test works on
    // that same recorder, hence the order of the three.
    make<ConfigInputDeviceStore>(inputs_.configRepository, get<AppController>());
    make<audio::RecorderService>(get<ConfigInputDeviceStore>());
    make<audio::MicrophoneTestController>(get<audio::RecorderService>());
    // Needs the controller, the recorder and the audio importer, all built by now.
    startDictationServices();
    make<WindowBoundsService>(get<AppController>(), inputs_.configRepository);
}

void ServicesModule::startDictationServices()
{
    AppState& state = inputs_.state;
    speech::TranscriptionEngines& engines = get<speech::TranscriptionEngines>();
    text::TranscriptPostProcessor& postProcessor = get<text::TranscriptPostProcessor>();
    // The callbacks ask the state at each call, so a changed setting or model counts without
    // rebuilding the transcriber.
    make<speech::LiveTranscriber>(
        *state.sessionRecorder(),
        speech::LiveTranscriberInputs{
            [&state] { return state.enableLiveTranscription() && state.isReadyToTranscribe(); },
            [&state] { return state.currentOperation() != nullptr; },
            [&state, &engines]() -> speech::TranscriptionEngine& {
                // With no model selected the preview uses the default model's engine, the same
                // fallback as TranscriptionJobs::transcribeFile().
                const auto& selected = state.selectedModel();
                return engines.engineFor(selected ? selected->engine
                                                  : models::ModelCatalogue::defaultTranscriptionModel().engine);
            },
            [&state, &postProcessor](QString text, QString language) {
                return postProcessor.process(
                    std::move(text), std::move(language),
                    {state.enableSpecificAudioFormatting(), state.enableMeasurementFormatting()});
            }});

    make<desktop::DictationTargetClient>(inputs_.messenger);
    AppController& controller = get<AppController>();
    // The settings are passed as bindables, not as values read once, so the service can follow
    // later changes.
    make<desktop::DictationDeliveryService>(
        desktop::DictationDeliveryService::Settings{
            state.insertIntoActiveAppBindable(), state.dictationTargetPolicyBindable(),
            state.dictationDeliveryModeBindable(), state.formatDictationInsertionBindable(),
            state.dictationFormattingModeBindable()},
        get<desktop::DictationTargetClient>(),
        [&controller](QString text, core::ReportFormattingMode mode) {
            // Context and model layout are fetched from the controller for each text, so an
            // insertion is laid out with what holds at that moment.
            return layout::layOutForInsertion(std::move(text), mode, controller.formattingContext(),
                                              controller.modelLayout());
        },
        inputs_.notices);
    // Each finished take goes to the target armed when its dictation started.
    desktop::DictationDeliveryService* delivery = &get<desktop::DictationDeliveryService>();
    // The subscription captures a raw pointer to the delivery service; it is kept in outcomes_ so
    // that the destructor can cancel it while that service still exists.
    outcomes_ = controller.outcomes().subscribe([delivery](const TranscriptionOutcome& outcome) {
        // Takes not dictated into another application carry no target, and an outcome without a
        // transcription has no text to insert.
        if (!outcome.dictationTarget || !outcome.transcription) return;
        // Runs detached: the emitter goes on, for instance to save the take, without waiting for
        // the insertion.
        core::startDetached(delivery->handleOutcome(outcome.dictationTarget, outcome.transcription->content),
                            QStringLiteral("the dictation delivery"));
    });
    // The queue gives back the tokens of takes that end without an outcome.
    desktop::DictationTargetClient* client = &get<desktop::DictationTargetClient>();
    // Counterpart of the subscription above: an armed target ends either in a delivery or here.
    controller.setTargetReleaser([client](const core::DictationTargetArming& target) {
        // An arming without a token holds nothing that could be given back.
        if (!target.token) return;
        core::startDetached(client->releaseDictationTarget(*target.token),
                            QStringLiteral("releasing a dictation target"));
    });

    make<DictationController>(state, controller, get<audio::RecorderService>(), get<speech::LiveTranscriber>(),
                              get<desktop::DictationDeliveryService>(), get<audio::AudioImporter>(), inputs_.notices);
    DictationController* dictation = &get<DictationController>();
    // Kept takes re-enter through the import of the dictation controller, which therefore has to
    // be built first.
    make<KeptTakes>(state, controller, [dictation](QStringList paths, QString language, core::ReportPtr report) {
        return dictation->importAudioFiles(std::move(paths), std::move(language), std::move(report));
    });
    make<desktop::GlobalHotkeyClient>(inputs_.messenger);
    // The hot key acts on the dictation controller, so it comes after it and is destroyed before
    // it.
    make<desktop::GlobalHotkeyService>(
        desktop::GlobalHotkeyService::Settings{state.enableGlobalHotkeyBindable(), state.globalHotkeyBindable()},
        get<desktop::GlobalHotkeyClient>(), get<DictationController>(), inputs_.notices);
}

ServicesModule::~ServicesModule()
{
    // Cancelled first, so that nothing the controller still emits while it is disposed of reaches
    // the delivery service.
    outcomes_.cancel();
    // Disposed of while every service it refers to is alive; the slots are emptied only after this
    // body, in reverse order.
    if (const auto& controller = owned_.slot<AppController>()) controller->dispose();
}

// Joins three lists without removing duplicates, so a file may occur twice. The slots are read
// directly because get() is not const.
QStringList ServicesModule::takeFilesToKeep() const
{
    return owned_.slot<AppController>()->keptTakeFiles() + owned_.slot<storage::ReportService>()->unstoredAudioFiles()
        + queuedTakeFiles();
}

QStringList ServicesModule::queuedTakeFiles() const
{
    QStringList files;
    // Operations of other types fail the cast and are passed over: two waiting transcriptions and
    // one other operation give two paths, in queue order.
    for (const core::PendingOperationPtr& operation : inputs_.state.operationQueue()) {
        if (const auto* take = dynamic_cast<const core::PendingTranscription*>(operation.get())) {
            files << take->audioPath;
        }
    }
    return files;
}

} // namespace parlavox::application
