/*
 * Fetches, selects and deletes models, and measures the folder they occupy. A successful fetch of
 * an instruct model may go on to select it and to switch report formatting over to it, each in its
 * own coroutine. Deletion first releases the model from the engines and the server, then deletes
 * it through the manager, then takes its id out of the configuration. Descriptors are passed by
 * value, so they stay valid in the coroutine frame across suspensions.
 */
#include "app/application/app_controller.h"

#include "app/application/app_state.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/layout/llama_server_manager.h"
#include "app/models/model_error.h"
#include "app/models/model_locator.h"
#include "app/models/model_manager.h"
#include "app/speech/transcription_engines.h"

namespace parlavox::application {

namespace {

bool someInstructModelReady(const AppState& state)
{
    // The copy needs a name: values() returns a reference into it, which would dangle in the loop
    // if the copy were a temporary.
    const ModelStates states = state.modelStates();
    for (const models::ModelState& s : states.values()) {
        if (s.descriptor().kind == models::ModelKind::instruct && s.availability() == models::ModelAvailability::ready)
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<> AppController::setInstructModel(models::ModelDescriptor descriptor)
{
    const QString modelId = descriptor.id;
    QCoro::Task<> updating = updateConfig(
        [modelId](AppConfig& c) { c.setSelectedModelId(models::ModelKind::instruct, modelId); });
    co_await updating;
}

QCoro::Task<> AppController::downloadModel(models::ModelDescriptor descriptor)
{
    // Read before the fetch, because afterwards the fetched model may itself count as ready.
    const bool hadReadyInstructModel = someInstructModelReady(state_);
    try {
        QCoro::Task<> preparing = modelManager_.prepare(descriptor);
        co_await preparing;
    } catch (const models::ModelError& e) {
        // Cancelling raises no notice; other kinds log an error and show one. Exceptions that are
        // not a ModelError pass on to the awaiting caller.
        if (e.kind() == models::ModelFailureKind::cancelled) {
            core::AppLogger::instance().info(
                QStringLiteral("Download of %1 stopped: %2").arg(descriptor.id, e.toString()));
        } else {
            core::AppLogger::instance().error(QStringLiteral("Download of %1 failed").arg(descriptor.id), e.toString());
            notices_.pushError(downloadErrorTitleKey,
                               QStringLiteral("modelError_") + models::modelFailureKindName(e.kind()));
        }
        co_return;
    }
    notices_.pushInfo(downloadSuccessTitleKey, downloadSuccessDescriptionKey);
    if (descriptor.kind != models::ModelKind::instruct) co_return;
    QCoro::Task<> adopting = adoptFirstInstructModel(descriptor);
    co_await adopting;
    // With an instruct model ready beforehand the mode stays as chosen: a second download does not
    // turn local formatting into ai.
    if (!hadReadyInstructModel) {
        QCoro::Task<> switching = switchReportFormattingToAi();
        co_await switching;
    }
}

QCoro::Task<> AppController::adoptFirstInstructModel(models::ModelDescriptor descriptor)
{
    // A stored id counts even if its model is not ready, so an earlier choice is kept.
    if (state_.hasLLMFormattingModelSelected()) co_return;
    QCoro::Task<> choosing = setInstructModel(descriptor);
    co_await choosing;
    core::AppLogger::instance().info(
        QStringLiteral("Formatting will run on %1: it is the first one fetched.").arg(descriptor.id));
}

QCoro::Task<> AppController::switchReportFormattingToAi()
{
    // Compares the stored mode, not the effective one, which reads local while the preferred
    // instruct model is not ready.
    if (state_.preferredFormattingMode() == core::ReportFormattingMode::ai) co_return;
    QCoro::Task<> setting = setReportFormattingMode(core::ReportFormattingMode::ai);
    co_await setting;
    core::AppLogger::instance().info(QStringLiteral("Reports are now laid out by the model: one is ready."));
}

QCoro::Task<> AppController::deleteModel(models::ModelDescriptor descriptor)
{
    if (state_.selectedModel() == descriptor) {
        engines_.whisper.unload();
        engines_.sherpaOnnx.unload();
        // Observers see selection and load status change as one step. The scope closes before the
        // first co_await, so no update group stays open across a suspension.
        StateAction action;
        state_.setSelectedModel(std::nullopt);
        state_.setLoadModelStatus(models::LoadModelStatus::idle);
    }
    if (llamaServer_.isRunning() && llamaServer_.loadedModel() == descriptor.id) {
        QCoro::Task<> stopping = llamaServer_.stop();
        co_await stopping;
    }
    // If this throws, the configuration keeps the id, since the step below is not reached.
    QCoro::Task<> deleting = modelManager_.deleteModel(descriptor);
    co_await deleting;
    const models::ModelKind kind = descriptor.kind;
    const QString modelId = descriptor.id;
    QCoro::Task<> forgetting = updateConfig([kind, modelId](AppConfig& c) { clearSelectedModelId(c, kind, modelId); });
    co_await forgetting;
}

QCoro::Task<qint64> AppController::modelStorageSize()
{
    const QString folder = modelManager_.locator().modelsDirectory();
    // The worker gets a copy of the path and calls a static function, so it touches neither the
    // controller nor the locator.
    QCoro::Task<qint64> counting = core::runOnWorker(QThreadPool::globalInstance(),
                                                     [folder] { return models::ModelLocator::folderSize(folder); });
    co_return co_await counting;
}

} // namespace parlavox::application
