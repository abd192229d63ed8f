#pragma once

#include "app/application/managed_instruct_model_files.h"
#include "app/audio/take_audio_cache.h"
#include "app/application/app_controller.h"
#include "app/core/preferences_store.h"
#include "app/layout/llama_server_manager.h"
#include "app/models/model_manager.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/database_provider.h"
#include "app/storage/qt_keychain_store.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "app/storage/store_take_audio.h"
#include "app/text/lexicon_cache.h"
#include "app/text/lexicon_corrector.h"
#include "app/text/transcript_post_processor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace parlavox::testing {

// Everything an AppController is built over, real and private to one test: the model manager
// on its own folders (an empty catalogue unless given), both speech engines, the layout server
// manager, an encrypted database in a temporary folder under a keychain entry of its own, the
// take audio cache and the text chain. Nothing is opened or loaded until used. A key store
// given replaces the keychain (a benchmark that measures the queue, not D-Bus); a download idle
// limit given replaces the product's (a test that holds a download stalled on purpose).
struct AppControllerParts {
    AppControllerParts(application::AppState& state, application::AppConfigRepository& config,
                       core::AppNotices& notices, QList<models::ModelDescriptor> catalogue = {},
                       std::unique_ptr<storage::SecureKeyStore> keyStore = nullptr,
                       std::optional<std::chrono::milliseconds> downloadIdleTimeout = std::nullopt)
    {
        models::ModelManager::Options options;
        options.catalogue = std::move(catalogue);
        if (downloadIdleTimeout) options.idleTimeout = *downloadIdleTimeout;
        options.applicationSupportDirectory = dir.filePath(QStringLiteral("support"));
        options.resourcesDirectory = dir.filePath(QStringLiteral("bundled"));
        modelManager = std::make_unique<models::ModelManager>(preferences, options);
        instructFiles = std::make_unique<application::ManagedInstructModelFiles>(*modelManager);
        llamaServer = std::make_unique<layout::LlamaServerManager>(*instructFiles);
        engines = std::make_unique<speech::TranscriptionEngines>(QCoreApplication::applicationDirPath());
        if (keyStore) {
            keys = std::move(keyStore);
        } else {
            keys = std::make_unique<storage::QtKeychainStore>(QStringLiteral("parlavox-test-")
                                                              + QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        provider = std::make_unique<storage::DatabaseProvider>(*keys, databaseFolder());
        repository = std::make_unique<storage::ReportRepository>(*provider);
        reports = std::make_unique<storage::ReportService>(*repository, &notices, storage::takeAudioStore(*repository));
        takeAudio = std::make_unique<audio::TakeAudioCache>(
            [this](const QString& takeId) { return repository->readRecordingAudio(takeId); },
            dir.filePath(QStringLiteral("playback")));
        controller = std::make_unique<application::AppController>(state, *engines, *modelManager, *llamaServer, config,
                                                                  *reports, *takeAudio, postProcessor, corrector,
                                                                  notices);
    }
    ~AppControllerParts()
    {
        if (llamaServer) llamaServer->killNow();
    }

    QString databaseFolder() const { return dir.filePath(QStringLiteral("databases")); }

    QTemporaryDir dir;
    core::PreferencesStore preferences;
    std::unique_ptr<models::ModelManager> modelManager;
    std::unique_ptr<application::ManagedInstructModelFiles> instructFiles;
    std::unique_ptr<layout::LlamaServerManager> llamaServer;
    std::unique_ptr<speech::TranscriptionEngines> engines;
    std::unique_ptr<storage::SecureKeyStore> keys;
    std::unique_ptr<storage::DatabaseProvider> provider;
    std::unique_ptr<storage::ReportRepository> repository;
    std::unique_ptr<storage::ReportService> reports;
    std::unique_ptr<audio::TakeAudioCache> takeAudio;
    text::TranscriptPostProcessor postProcessor;
    text::LexiconCorrector corrector{std::make_shared<text::LexiconCache>()};
    std::unique_ptr<application::AppController> controller;
};

} // namespace parlavox::testing
