#pragma once

#include "app/application/app_config.h"
#include "app/models/load_model_status.h"
#include "app/models/model_descriptor.h"
#include "app/models/model_kind.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace parlavox::core {
class AppNotices;
} // namespace parlavox::core

namespace parlavox::application {
class AppConfigRepository;
class AppController;
class AppState;
} // namespace parlavox::application

namespace parlavox::speech {
class TranscriptionEngines;
}

namespace parlavox::models {
class ModelManager;
}

namespace parlavox::application {

// Makes a transcription model the one dictation uses: selects it, has its file ready
// (downloading it when needed), remembers the choice, frees the other engine and loads it.
// Overlapping activations: the last request wins; an overtaken one changes nothing more.
class ModelActivation {
public:
    static inline const QString failureTitleKey = QStringLiteral("notificationDownloadModelErrorTitle");

    ModelActivation(AppState& state, AppController& controller, AppConfigRepository& config, core::AppNotices& notices,
                    models::ModelManager& manager, speech::TranscriptionEngines& engines);

    // True when the model is loaded and active.
    QCoro::Task<bool> activateModel(models::ModelDescriptor descriptor);
    // Activates the configured transcription model, else the catalogue's default. When none is
    // configured because the settings were reset, a transcription model on disk that passes
    // its verification comes first (the first in catalogue order).
    QCoro::Task<> preloadSelectedModel();
    // After a failed activation: the previous model again when its engine still holds a model.
    std::optional<models::ModelDescriptor> restorePreviousModel(const std::optional<models::ModelDescriptor>& previous);
    // The error notice of a failed switch (only with a kept model and a model failure, not cancelled).
    void announceModelFailure(std::exception_ptr error, const std::optional<models::ModelDescriptor>& kept);
    // The folder holding an archive model's located files. Throws core::ArgumentError for a
    // single-file model.
    std::optional<QString> extractedModelDirectory(const models::ModelDescriptor& descriptor);

    bool hasReadyInstructModel() const;
    static void clearSelectedModelId(AppConfig& config, models::ModelKind kind, const QString& modelId);

private:
    // The first transcription model of the catalogue whose copy on disk is verified, once the
    // verifications under way have ended; none when no copy passes.
    QCoro::Task<std::optional<models::ModelDescriptor>> verifiedTranscriptionModelOnDisk();

    AppState& state_;
    AppController& controller_;
    AppConfigRepository& config_;
    core::AppNotices& notices_;
    models::ModelManager& manager_;
    speech::TranscriptionEngines& engines_;
    quint64 requests_ = 0;
};

// What a failed activation tells the physician: a model failure by its kind (a cancelled
// download gives none), a transcription engine refusing the file a damaged file, anything
// else `other`.
std::optional<models::LoadModelFailure> loadModelFailureOf(std::exception_ptr error);

// Whether some instruct model of the catalogue is ready in these states.
bool hasReadyInstructModel(const AppState& state);

} // namespace parlavox::application
