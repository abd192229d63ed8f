#pragma once

#include "app/core/bootstrap_config.h"
#include "app/core/reactive_controller.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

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

// One instance of each of `Services`, owned and reached by its type; destroyed in the reverse
// order of the list.
template<typename... Services>
class OwnedServices {
public:
    OwnedServices() = default;
    ~OwnedServices() { resetFrom<sizeof...(Services)>(); }
    OwnedServices(const OwnedServices&) = delete;
    OwnedServices& operator=(const OwnedServices&) = delete;

    template<typename T>
    std::unique_ptr<T>& slot()
    {
        return std::get<std::unique_ptr<T>>(slots_);
    }
    template<typename T>
    const std::unique_ptr<T>& slot() const
    {
        return std::get<std::unique_ptr<T>>(slots_);
    }

private:
    template<std::size_t count>
    void resetFrom()
    {
        if constexpr (count > 0) {
            std::get<count - 1>(slots_).reset();
            resetFrom<count - 1>();
        }
    }

    std::tuple<std::unique_ptr<Services>...> slots_;
};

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
    // queue, those the user was told stay in the audio cache (left by an unclean end, not
    // queued, or failed) until they are added to a report or discarded, and those whose take
    // could not be stored yet.
    QStringList takeFilesToKeep() const;
    // The takes still waiting in the operation queue.
    QStringList queuedTakeFiles() const;

private:
    // The live preview, the delivery into other applications, the dictation controller and
    // the global hot key, over the services built before them.
    void startDictationServices();
    // Builds the one instance of T.
    template<typename T, typename... Arguments>
    T& make(Arguments&&... arguments)
    {
        std::unique_ptr<T>& built = owned_.template slot<T>();
        built = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        return *built;
    }

    // Built in this order by the constructor, destroyed in the reverse one.
    using Owned = OwnedServices<
        QNetworkAccessManager, ReleaseClient, UpdateChecker, speech::TranscriptionEngines,
        text::TranscriptPostProcessor, text::LexiconCorrector, models::ModelManager, ManagedInstructModelFiles,
        layout::LlamaServerManager, audio::AudioImporter, storage::ReportRepository, storage::ReportService,
        audio::TakeAudioCache, audio::TakePlayer, storage::DataRetention, AppController, ModelActivation,
        ConfigInputDeviceStore, audio::RecorderService, audio::MicrophoneTestController, speech::LiveTranscriber,
        desktop::DictationTargetClient, desktop::DictationDeliveryService, DictationController, KeptTakes,
        desktop::GlobalHotkeyClient, desktop::GlobalHotkeyService, WindowBoundsService>;

    ServicesModuleInputs inputs_;
    std::shared_ptr<text::LexiconCache> lexiconCache_;
    Owned owned_;
    // The delivery service's subscription to the finished transcriptions.
    core::Subscription outcomes_{std::function<void()>()};
};

template<typename T>
T& ServicesModule::get()
{
    if constexpr (std::is_same_v<T, AppState>) {
        return inputs_.state;
    } else if constexpr (std::is_same_v<T, core::PreferencesStore>) {
        return inputs_.preferences;
    } else if constexpr (std::is_same_v<T, storage::DatabaseProvider>) {
        return inputs_.database;
    } else if constexpr (std::is_same_v<T, AppConfigRepository>) {
        return inputs_.configRepository;
    } else if constexpr (std::is_same_v<T, engine::BinaryMessenger>) {
        return inputs_.messenger;
    } else if constexpr (std::is_same_v<T, core::AppNotices>) {
        return inputs_.notices;
    } else if constexpr (std::is_same_v<T, text::LexiconCache>) {
        return *lexiconCache_;
    } else {
        return *owned_.template slot<T>();
    }
}

} // namespace parlavox::application
