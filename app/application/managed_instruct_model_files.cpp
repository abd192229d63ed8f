/*
 * Looks an id up among the catalogue's instruct models and passes the descriptor to the model
 * manager. An unknown id gives nullopt when locating but an exception when ensuring.
 */
#include "app/application/managed_instruct_model_files.h"

#include "app/models/model_catalogue.h"
#include "app/models/model_error.h"
#include "app/models/model_manager.h"

namespace parlavox::application {

std::optional<QString> ManagedInstructModelFiles::locateModelFile(const QString& modelId) const
{
    const auto descriptor = models::findModelDescriptor(modelId, models::ModelKind::instruct);
    if (!descriptor) return std::nullopt;
    return manager_.locateModelFile(*descriptor);
}

QCoro::Task<QString> ManagedInstructModelFiles::ensureModelFile(const QString& modelId)
{
    const auto descriptor = models::findModelDescriptor(modelId, models::ModelKind::instruct);
    if (!descriptor) {
        throw models::ModelError(models::ModelFailureKind::io,
                                 QStringLiteral("No instruct model is called ") + modelId + QStringLiteral("."));
    }
    // The descriptor is a local of this coroutine, so it stays valid for as long as the manager's
    // task is awaited.
    auto ensuring = manager_.ensureModelFile(*descriptor);
    co_return co_await ensuring;
}

} // namespace parlavox::application
