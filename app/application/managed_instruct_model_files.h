#pragma once

#include "app/layout/instruct_model_files.h"

namespace parlavox::models {
class ModelManager;
}

namespace parlavox::application {

// The layout's view of the model manager: an instruct model of the catalogue by id.
class ManagedInstructModelFiles : public layout::InstructModelFiles {
public:
    explicit ManagedInstructModelFiles(models::ModelManager& manager) : manager_(manager) {}

    std::optional<QString> locateModelFile(const QString& modelId) const override;
    // Prepares (downloads, verifies) the model when it is not ready. Throws ModelError for
    // an id that is no instruct model of the catalogue.
    QCoro::Task<QString> ensureModelFile(const QString& modelId) override;

private:
    models::ModelManager& manager_;
};

} // namespace parlavox::application
