#pragma once

#include "app/core/app_config.h"
#include "app/models/model_descriptor.h"
#include "app/models/model_kind.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace parlavox::core {
class AppConfigRepository;
class AppController;
class AppNotices;
class AppState;
} // namespace parlavox::core

namespace parlavox::speech {
class TranscriptionEngines;
}

namespace parlavox::models {

class ModelManager;

// Makes a transcription model the one dictation uses: selects it, has its file ready
// (downloading it when needed), remembers the choice, frees the other engine and loads it.
// Overlapping activations: the last request wins; an overtaken one changes nothing more.
class ModelActivation {
public:
    static inline const QString failureTitleKey = QStringLiteral("notificationDownloadModelErrorTitle");

    ModelActivation(core::AppState& state, core::AppController& controller, core::AppConfigRepository& config,
                    core::AppNotices& notices, ModelManager& manager, speech::TranscriptionEngines& engines);

    // True when the model is loaded and active.
    QCoro::Task<bool> activateModel(ModelDescriptor descriptor);
    // Activates the configured transcription model, else the catalogue's default.
    QCoro::Task<> preloadSelectedModel();
    // After a failed activation: the previous model again when its engine still holds a model.
    std::optional<ModelDescriptor> restorePreviousModel(const std::optional<ModelDescriptor>& previous);
    // The error notice of a failed switch (only with a kept model and a model failure, not cancelled).
    void announceModelFailure(std::exception_ptr error, const std::optional<ModelDescriptor>& kept);
    // The folder holding an archive model's located files. Throws std::invalid_argument for a
    // single-file model.
    std::optional<QString> extractedModelDirectory(const ModelDescriptor& descriptor);

    bool hasReadyInstructModel() const;
    static void clearSelectedModelId(core::AppConfig& config, ModelKind kind, const QString& modelId);

private:
    core::AppState& state_;
    core::AppController& controller_;
    core::AppConfigRepository& config_;
    core::AppNotices& notices_;
    ModelManager& manager_;
    speech::TranscriptionEngines& engines_;
    quint64 requests_ = 0;
};

// Whether some instruct model of the catalogue is ready in these states.
bool hasReadyInstructModel(const core::AppState& state);

} // namespace parlavox::models
