#pragma once

#include "app/core/bootstrap_config.h"
#include "app/core/reactive_controller.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>

namespace parlavox::audio {
class AudioImporter;
class MicrophoneTestController;
class RecorderService;
class TakeAudioCache;
class TakePlayer;
} // namespace parlavox::audio
namespace parlavox::core {
class AppNotices;
class PreferencesStore;
} // namespace parlavox::core
namespace parlavox::desktop {
class DictationDeliveryService;
class DictationTargetClient;
class GlobalHotkeyClient;
class GlobalHotkeyService;
} // namespace parlavox::desktop
namespace parlavox::engine {
class BinaryMessenger;
}
namespace parlavox::layout {
class LlamaServerManager;
}
namespace parlavox::models {
class ModelManager;
}
namespace parlavox::speech {
class LiveTranscriber;
class SherpaOnnxEngine;
class TranscriptionEngines;
class WhisperEngine;
} // namespace parlavox::speech
namespace parlavox::storage {
class DatabaseProvider;
class DataRetention;
class ReportRepository;
class ReportService;
} // namespace parlavox::storage
namespace parlavox::text {
class LexiconCache;
class LexiconCorrector;
class TranscriptPostProcessor;
} // namespace parlavox::text

namespace parlavox::application {

class AppConfigRepository;
class AppController;
class AppState;
class ConfigInputDeviceStore;
class DictationController;
class KeptTakes;
class ManagedInstructModelFiles;
class ModelActivation;
class ReleaseClient;
class UpdateChecker;
class WindowBoundsService;

// The loaded start-up values, bound as an instance.
class ConfigModule {
public:
    explicit ConfigModule(const core::BootstrapConfig& config) : config_(config) {}
    const core::BootstrapConfig& config() const { return config_; }

private:
    const core::BootstrapConfig& config_;
};

// What the services are built over and the root module provides: the store, the preferences,
// the database connection, the configuration repository of the start-up, the Runner's
// messenger and the notices.
struct ServicesModuleInputs {
    AppState& state;
    core::PreferencesStore& preferences;
    storage::DatabaseProvider& database;
    AppConfigRepository& configRepository;
    engine::BinaryMessenger& messenger;
    core::AppNotices& notices; // also heard by the database connection, built before the services
};

// The application services: each created once for the process, in dependency order, with
// its dependencies handed to its constructor, and destroyed in the reverse order.
// get<T>() answers the one instance of T.
class ServicesModule {
public:
    ServicesModule(const ConfigModule& config, ServicesModuleInputs inputs);
    ~ServicesModule();
    ServicesModule(const ServicesModule&) = delete;
    ServicesModule& operator=(const ServicesModule&) = delete;

    template<typename T>
    T& get();

    // The audio files that closing must not delete: the takes still waiting in the operation
    // queue, and those the user was told stay in the audio cache (left by an unclean end, not
    // queued, or failed) until they are added to a report or discarded.
    QStringList takeFilesToKeep() const;
    // The takes still waiting in the operation queue.
    QStringList queuedTakeFiles() const;

private:
    // The live preview, the delivery into other applications, the dictation controller and
    // the global hot key, over the services built before them.
    void startDictationServices();

    ServicesModuleInputs inputs_;
    std::unique_ptr<QNetworkAccessManager> releaseHttpClient_;
    std::unique_ptr<ReleaseClient> releaseClient_;
    std::unique_ptr<UpdateChecker> updateChecker_;
    std::unique_ptr<speech::TranscriptionEngines> engines_;
    std::unique_ptr<text::TranscriptPostProcessor> postProcessor_;
    std::shared_ptr<text::LexiconCache> lexiconCache_;
    std::unique_ptr<text::LexiconCorrector> lexiconCorrector_;
    std::unique_ptr<models::ModelManager> modelManager_;
    std::unique_ptr<ManagedInstructModelFiles> instructFiles_;
    std::unique_ptr<layout::LlamaServerManager> llamaServer_;
    std::unique_ptr<audio::AudioImporter> audioImporter_;
    std::unique_ptr<storage::ReportRepository> reportRepository_;
    std::unique_ptr<storage::ReportService> reportService_;
    std::unique_ptr<audio::TakeAudioCache> takeAudioCache_;
    std::unique_ptr<audio::TakePlayer> takePlayer_;
    std::unique_ptr<storage::DataRetention> dataRetention_;
    std::unique_ptr<AppController> appController_;
    std::unique_ptr<ModelActivation> modelActivation_;
    std::unique_ptr<ConfigInputDeviceStore> inputDeviceStore_;
    std::unique_ptr<audio::RecorderService> recorderService_;
    std::unique_ptr<audio::MicrophoneTestController> microphoneTest_;
    std::unique_ptr<speech::LiveTranscriber> liveTranscriber_;
    std::unique_ptr<desktop::DictationTargetClient> targetClient_;
    std::unique_ptr<desktop::DictationDeliveryService> delivery_;
    std::unique_ptr<DictationController> dictation_;
    std::unique_ptr<KeptTakes> keptTakes_;
    std::unique_ptr<desktop::GlobalHotkeyClient> hotkeyClient_;
    std::unique_ptr<desktop::GlobalHotkeyService> globalHotkey_;
    std::unique_ptr<WindowBoundsService> windowBounds_;
    // The delivery service's subscription to the finished transcriptions.
    core::Subscription outcomes_{std::function<void()>()};
};

#define PARLAVOX_SERVICE(Type, member)                                                                                 \
    template<>                                                                                                         \
    inline Type& ServicesModule::get<Type>()                                                                           \
    {                                                                                                                  \
        return *member;                                                                                                \
    }
PARLAVOX_SERVICE(AppState, &inputs_.state)
PARLAVOX_SERVICE(core::PreferencesStore, &inputs_.preferences)
PARLAVOX_SERVICE(storage::DatabaseProvider, &inputs_.database)
PARLAVOX_SERVICE(AppConfigRepository, &inputs_.configRepository)
PARLAVOX_SERVICE(engine::BinaryMessenger, &inputs_.messenger)
PARLAVOX_SERVICE(QNetworkAccessManager, releaseHttpClient_)
PARLAVOX_SERVICE(ReleaseClient, releaseClient_)
PARLAVOX_SERVICE(UpdateChecker, updateChecker_)
PARLAVOX_SERVICE(speech::TranscriptionEngines, engines_)
PARLAVOX_SERVICE(text::TranscriptPostProcessor, postProcessor_)
PARLAVOX_SERVICE(text::LexiconCache, lexiconCache_)
PARLAVOX_SERVICE(text::LexiconCorrector, lexiconCorrector_)
PARLAVOX_SERVICE(models::ModelManager, modelManager_)
PARLAVOX_SERVICE(layout::LlamaServerManager, llamaServer_)
PARLAVOX_SERVICE(audio::AudioImporter, audioImporter_)
PARLAVOX_SERVICE(storage::ReportRepository, reportRepository_)
PARLAVOX_SERVICE(core::AppNotices, &inputs_.notices)
PARLAVOX_SERVICE(storage::ReportService, reportService_)
PARLAVOX_SERVICE(audio::TakeAudioCache, takeAudioCache_)
PARLAVOX_SERVICE(audio::TakePlayer, takePlayer_)
PARLAVOX_SERVICE(storage::DataRetention, dataRetention_)
PARLAVOX_SERVICE(AppController, appController_)
PARLAVOX_SERVICE(ModelActivation, modelActivation_)
PARLAVOX_SERVICE(audio::RecorderService, recorderService_)
PARLAVOX_SERVICE(audio::MicrophoneTestController, microphoneTest_)
PARLAVOX_SERVICE(speech::LiveTranscriber, liveTranscriber_)
PARLAVOX_SERVICE(desktop::DictationTargetClient, targetClient_)
PARLAVOX_SERVICE(desktop::DictationDeliveryService, delivery_)
PARLAVOX_SERVICE(DictationController, dictation_)
PARLAVOX_SERVICE(KeptTakes, keptTakes_)
PARLAVOX_SERVICE(desktop::GlobalHotkeyService, globalHotkey_)
PARLAVOX_SERVICE(WindowBoundsService, windowBounds_)
#undef PARLAVOX_SERVICE

} // namespace parlavox::application
