/*
 * Switches dictation to another transcription model and picks the one to load at startup. Every
 * switch goes through activateModel, which takes a number from requests_ and compares it again
 * after each wait, so that only the latest request goes on writing the shared state. A failure is
 * turned into a status, a possible return to the previous model and a notice. The rest answers
 * questions about model files, model states and the saved choice.
 */
#include "app/application/model_activation.h"

#include "app/core/error.h"
#include "app/application/app_config_repository.h"
#include "app/application/app_controller.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/models/model_catalogue.h"
#include "app/models/model_error.h"
#include "app/models/model_manager.h"
#include "app/speech/transcription_engines.h"
#include "app/speech/transcription_error.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>

#include <stdexcept>

namespace parlavox::application {

ModelActivation::ModelActivation(AppState& state, AppController& controller, AppConfigRepository& config,
                                 core::AppNotices& notices, models::ModelManager& manager,
                                 speech::TranscriptionEngines& engines)
    : state_(state), controller_(controller), config_(config), notices_(notices), manager_(manager), engines_(engines)
{}

QCoro::Task<bool> ModelActivation::activateModel(models::ModelDescriptor descriptor)
{
    // If request 1 is waiting for its download when request 2 arrives, requests_ becomes 2.
    // Request 1 then finds 1 != 2 at its next check and returns false.
    const quint64 request = ++requests_;
    const auto overtaken = [this, request] { return request != requests_; };
    // Read before the new selection overwrites it, as the failure path needs it to go back.
    const std::optional<models::ModelDescriptor> previous = state_.selectedModel();
    {
        StateAction action;
        state_.setSelectedModel(descriptor);
        state_.setLoadModelStatus(models::LoadModelStatus::loading);
        state_.setLoadModelFailure(std::nullopt);
    }

    std::exception_ptr failure;
    try {
        QCoro::Task<QString> ensuring = manager_.ensureModelFile(descriptor);
        const QString file = co_await ensuring;
        // A newer activation owns the engines and the status from here on.
        if (overtaken()) co_return false;
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        std::function<void(AppConfig&)> remember = [descriptor](AppConfig& config) {
            // Replaces the id stored for this kind, or appends a pair when the kind has none;
            // entries of other kinds stay as they are. This runs only once the file is ready, so a
            // failed download leaves the saved choice alone, while a failed load comes after it
            // and does not undo it.
            if (!config.selectedModelIds) config.selectedModelIds = SelectedModelIds{};
            auto& ids = *config.selectedModelIds;
            const auto it = std::find_if(ids.begin(), ids.end(),
                                         [&](const auto& e) { return e.first == descriptor.kind; });
            if (it != ids.end()) {
                it->second = descriptor.id;
            } else {
                ids.append({descriptor.kind, descriptor.id});
            }
        };
        QCoro::Task<> remembering = controller_.updateConfig(std::move(remember));
        co_await remembering;
        // Checked again before any engine is touched. There is no wait between here and the start
        // of the load, so an overtaken request cannot unload what a newer one has loaded.
        if (overtaken()) co_return false;

        speech::TranscriptionEngine& target = engines_.engineFor(descriptor.engine);
        // The other engines are emptied before the load begins, so that two models need not be
        // held at once. The price is that a load failing afterwards may find the previous model
        // gone, which restorePreviousModel checks for.
        for (speech::TranscriptionEngine* engine : engines_.all()) {
            if (engine != &target) engine->unload();
        }
        // An archive model is loaded from the folder of its files, a single-file model from the
        // file itself. The test has to come first, because extractedModelDirectory throws for a
        // single-file model.
        const QString path = descriptor.isArchive() ? extractedModelDirectory(descriptor).value_or(QString()) : file;
        // Activating the model that is already in place ends here without a reload. The path is
        // compared too, since the engine may hold a different model.
        if (target.isLoaded() && target.loadedPath() == path) {
            state_.setLoadModelStatus(models::LoadModelStatus::ready);
            co_return true;
        }
        QCoro::Task<> loading = target.load(path, speech::modelFileExpectation(descriptor));
        co_await loading;
        if (overtaken()) {
            // The newer activation picked another engine after this load began: free it.
            const auto& winner = state_.selectedModel();
            // When the newer request uses this same engine, the engine is left alone: unloading it
            // here could throw away the model that request has loaded.
            if (winner && &engines_.engineFor(winner->engine) != &target) target.unload();
            co_return false;
        }
        state_.setLoadModelStatus(models::LoadModelStatus::ready);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken request that fails is only logged. Selection, status and failure now belong to
    // the newer request, and a notice would speak of a switch that no longer counts.
    if (overtaken()) {
        core::AppLogger::instance().info(QStringLiteral("Activation of ") + descriptor.id
                                         + QStringLiteral(" was overtaken by a newer one: ")
                                         + core::failureText(failure));
        co_return false;
    }
    core::AppLogger::instance().error(QStringLiteral("Unable to activate model ") + descriptor.id + QStringLiteral(": ")
                                      + core::failureText(failure));
    std::optional<models::ModelDescriptor> kept;
    {
        // The status and its cause change together: the splash names the cause as it shows the error.
        StateAction action;
        state_.setLoadModelFailure(loadModelFailureOf(failure));
        kept = restorePreviousModel(previous);
    }
    announceModelFailure(failure, kept);
    co_return false;
}

std::optional<models::ModelDescriptor>
ModelActivation::restorePreviousModel(const std::optional<models::ModelDescriptor>& previous)
{
    // What counts is whether the engine still holds a model. A failed download leaves the engines
    // untouched, so the previous model is selected again. If the load of a model for another
    // engine failed, the previous engine was already emptied; the status then becomes error and
    // the selection stays on the model that failed.
    if (previous && engines_.engineFor(previous->engine).isLoaded()) {
        StateAction action;
        state_.setSelectedModel(previous);
        state_.setLoadModelStatus(models::LoadModelStatus::ready);
        core::AppLogger::instance().info(QStringLiteral("Kept ") + previous->id
                                         + QStringLiteral(" active: the switch did not complete."));
        return previous;
    }
    state_.setLoadModelStatus(models::LoadModelStatus::error);
    return std::nullopt;
}

void ModelActivation::announceModelFailure(std::exception_ptr error, const std::optional<models::ModelDescriptor>& kept)
{
    // Without a kept model the error status set by restorePreviousModel already shows the failure,
    // so no notice is added.
    if (!kept || !error) return;
    try {
        std::rethrow_exception(error);
    } catch (const models::ModelError& e) {
        if (e.kind() == models::ModelFailureKind::cancelled) return;
        notices_.pushError(failureTitleKey, QStringLiteral("modelError_") + modelFailureKindName(e.kind()));
    } catch (...) {
    }
}

std::optional<QString> ModelActivation::extractedModelDirectory(const models::ModelDescriptor& descriptor)
{
    if (!descriptor.isArchive()) {
        throw core::ArgumentError(descriptor.id + QStringLiteral(" is not an archive-backed model."));
    }
    const auto location = manager_.locateModel(descriptor);
    if (!location) return std::nullopt;
    // The parent folder of the located file: "/m/x/a.bin" gives "/m/x".
    return QFileInfo(location->file).path();
}

QCoro::Task<> ModelActivation::preloadSelectedModel()
{
    QCoro::Task<AppConfig> reading = config_.load();
    const AppConfig config = co_await reading;
    std::optional<QString> id;
    if (config.selectedModelIds) {
        for (const auto& [kind, modelId] : *config.selectedModelIds) {
            if (kind == models::ModelKind::transcription) id = modelId;
        }
    }
    // The manager's catalogue: the one whose sources it fetches from.
    const QList<models::ModelDescriptor>& catalogue = manager_.catalogue();
    std::optional<models::ModelDescriptor> descriptor = models::findModelDescriptor(
        id, models::ModelKind::transcription, catalogue);
    // The reset forgot which model was used: one already on disk, rather than one to download.
    if (!descriptor && config_.wasReset()) {
        QCoro::Task<std::optional<models::ModelDescriptor>> finding = verifiedTranscriptionModelOnDisk();
        descriptor = co_await finding;
        if (descriptor) {
            core::AppLogger::instance().info(QStringLiteral("The settings were reset: ") + descriptor->id
                                             + QStringLiteral(", on disk and verified, is preloaded."));
        }
    }
    if (!descriptor) descriptor = models::firstModelOfKind(models::ModelKind::transcription, catalogue);
    if (!descriptor) {
        core::AppLogger::instance().warning(QStringLiteral("The catalogue holds no transcription model to preload."));
        co_return;
    }
    // The result is not needed: activateModel has set the status and the failure by the time it
    // returns.
    QCoro::Task<bool> activating = activateModel(*descriptor);
    co_await activating;
}

QCoro::Task<std::optional<models::ModelDescriptor>> ModelActivation::verifiedTranscriptionModelOnDisk()
{
    QList<models::ModelDescriptor> candidates;
    for (const models::ModelDescriptor& descriptor : manager_.catalogue()) {
        if (descriptor.kind == models::ModelKind::transcription) candidates.append(descriptor);
    }
    // Looks at the transcription candidates alone, so an instruct model still being verified does
    // not hold up the preload. It refers to the local list, which outlives the wait below.
    const auto verifying = [this, &candidates] {
        return std::any_of(candidates.begin(), candidates.end(), [this](const models::ModelDescriptor& d) {
            return manager_.stateOf(d).availability() == models::ModelAvailability::verifying;
        });
    };
    // Settings read anew have no record of earlier verifications: the copies are hashed again.
    // Awaited through a promise: the states change several times in a row, and each change is
    // looked at as it comes.
    if (verifying()) {
        auto settled = std::make_shared<QPromise<void>>();
        settled->start();
        // Ties the connection to this block: when watch is destroyed after the wait, the handler
        // is disconnected and can no longer reach the local lambda it refers to.
        QObject watch;
        QObject::connect(&manager_, &models::ModelManager::stateChanged, &watch, [&verifying, settled] {
            // The finished test comes first, so signals that arrive after the last verification do
            // not finish the promise a second time.
            if (!settled->future().isFinished() && !verifying()) settled->finish();
        });
        QFuture<void> done = settled->future();
        co_await done;
    }
    for (const models::ModelDescriptor& descriptor : std::as_const(candidates)) {
        // A copy that failed its verification is no longer verifying but not ready either, so it
        // is passed over and the next candidate gets its turn.
        if (manager_.stateOf(descriptor).availability() == models::ModelAvailability::ready) co_return descriptor;
    }
    co_return std::nullopt;
}

std::optional<models::LoadModelFailure> loadModelFailureOf(std::exception_ptr error)
{
    using models::LoadModelFailure;
    // An exception_ptr can only be examined by rethrowing it, so a null one has to be answered
    // first.
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const models::ModelError& e) {
        switch (e.kind()) {
        case models::ModelFailureKind::network: return LoadModelFailure::network;
        case models::ModelFailureKind::notEnoughDiskSpace: return LoadModelFailure::notEnoughDiskSpace;
        case models::ModelFailureKind::checksum: return LoadModelFailure::damagedFile;
        case models::ModelFailureKind::io: return LoadModelFailure::diskError;
        case models::ModelFailureKind::cancelled: return std::nullopt;
        }
    } catch (const speech::TranscriptionError&) {
        return LoadModelFailure::damagedFile;
    } catch (...) {
    }
    return LoadModelFailure::other;
}

bool ModelActivation::hasReadyInstructModel() const
{
    // The qualified name is needed: inside the class, the plain name finds this member, which
    // takes no argument, and hides the free function.
    return application::hasReadyInstructModel(state_);
}

bool hasReadyInstructModel(const AppState& state)
{
    const ModelStates states = state.modelStates();
    for (const models::ModelDescriptor& descriptor : models::ModelCatalogue::instructModels()) {
        const auto s = states.value(descriptor.id);
        // A model without a recorded state counts as not ready.
        if (s && s->availability() == models::ModelAvailability::ready) return true;
    }
    return false;
}

void ModelActivation::clearSelectedModelId(AppConfig& config, models::ModelKind kind, const QString& modelId)
{
    if (!config.selectedModelIds) return;
    auto& ids = *config.selectedModelIds;
    // Kind and id must both match, so clearing model A does nothing when B is the saved choice of
    // that kind.
    ids.removeIf([&](const auto& entry) { return entry.first == kind && entry.second == modelId; });
}

} // namespace parlavox::application
