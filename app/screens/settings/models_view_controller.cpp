/*
 * Derives the model cards from the manager's catalogue and the app state, and carries out the card
 * actions. Entries are computed afresh on each request, so the controller keeps no list of its
 * own. An action calls the app controller, the manager or the activation callback, and those that
 * can change disk use then measure the models folder into the shared store. Copies taken before
 * the first await let such an action finish after the controller is gone.
 */
#include "app/screens/settings/models_view_controller.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/models/model_manager.h"

namespace parlavox::screens {

using application::AppConfig;
using models::ModelAvailability;
using models::ModelDescriptor;

namespace {

// A paused download does not count as busy, so its card can still be locked or selected.
bool isBusyAvailability(ModelAvailability a)
{
    return a == ModelAvailability::downloading || a == ModelAvailability::verifying;
}

} // namespace

bool ModelCardEntry::canSelect() const
{
    return !locked && !isBusyAvailability(state.availability()) && !selected;
}

// A model of another origin counts as 0 bytes. An archive with a sizeBytes of 100 and an
// extractedSizeBytes of 250 counts as 250.
qint64 ModelCardEntry::installedSize() const
{
    if (state.origin() != models::ModelOrigin::downloaded) return 0;
    const ModelDescriptor& d = state.descriptor();
    return d.isArchive() ? d.extractedSizeBytes : d.sizeBytes;
}

ModelsViewController::ModelsViewController(application::AppState& state, application::AppController& app,
                                           models::ModelManager& manager, Activate activate, QObject* parent)
    : QObject(parent), state_(state), app_(app), manager_(manager), activate_(std::move(activate)),
      store_(std::make_shared<ModelsViewStateImpl>())
{}

ModelsViewController::~ModelsViewController() = default;

QList<ModelDescriptor> ModelsViewController::catalogueOf(models::ModelKind kind) const
{
    QList<ModelDescriptor> out;
    for (const ModelDescriptor& d : manager_.catalogue()) {
        if (d.kind == kind) out << d;
    }
    return out;
}

QList<ModelCardEntry> ModelsViewController::transcriptionEntries() const
{
    return cardEntries(catalogueOf(models::ModelKind::transcription), state_.selectedModel());
}

QList<ModelCardEntry> ModelsViewController::instructEntries() const
{
    return cardEntries(catalogueOf(models::ModelKind::instruct), state_.preferredInstructModel());
}

QList<ModelCardEntry> ModelsViewController::cardEntries(const QList<ModelDescriptor>& descriptors,
                                                        const std::optional<ModelDescriptor>& selected) const
{
    const bool busy = isBusy();
    QList<ModelCardEntry> entries;
    for (const ModelDescriptor& d : descriptors) {
        // A model the state has no record of is shown as missing, with 0 bytes done out of its
        // full size.
        models::ModelState state = state_.modelStateOf(d).value_or(
            models::ModelState(d, ModelAvailability::missing, models::ModelOrigin::none, 0, d.sizeBytes));
        // The busy card itself stays usable while the others lock: if A is downloading, B is ready
        // and C is missing, then B and C are locked and A is not. Worked out before state is moved
        // into the entry.
        const bool locked = busy && !isBusyAvailability(state.availability());
        // Descriptors compare by id and kind.
        entries << ModelCardEntry{std::move(state), selected.has_value() && *selected == d, locked};
    }
    return entries;
}

bool ModelsViewController::isBusy() const
{
    return state_.isDownloadingModel() || state_.isCheckingIntegrity();
}

QCoro::Task<> ModelsViewController::refreshModelStorage()
{
    return measureInto(store_, &app_);
}

// Static, with its store and app passed in, so the coroutine never touches a controller that may
// be destroyed while it waits.
QCoro::Task<> ModelsViewController::measureInto(std::shared_ptr<ModelsViewStateImpl> store,
                                                application::AppController* app)
{
    if (store->isMeasuringStorage()) co_return;
    // Set before the first await, so a second call made during the wait returns at the check
    // above.
    store->setMeasuringStorage(true);
    qint64 bytes = 0;
    try {
        QCoro::Task<qint64> measuring = app->modelStorageSize();
        bytes = co_await measuring;
    } catch (...) {
        // Clears the guard before passing the error on; otherwise one failed measurement would
        // block later ones.
        store->setMeasuringStorage(false);
        throw;
    }
    // The size is written before the flag drops, so whoever reacts to the end of the measurement
    // reads the new value.
    store->setDownloadedBytes(bytes);
    store->setMeasuringStorage(false);
}

// This setter and those below return the app controller's task as it is, so waiting and error
// handling stay with the caller.
QCoro::Task<> ModelsViewController::setReportFormattingMode(core::ReportFormattingMode mode)
{
    return app_.setReportFormattingMode(mode);
}

QCoro::Task<> ModelsViewController::setResidency(core::FormattingModelResidency residency)
{
    return app_.setConfigField(&AppConfig::formattingModelResidency, residency);
}

QCoro::Task<> ModelsViewController::setBeautify(bool beautify)
{
    return app_.setConfigField(&AppConfig::enableBeautifyLLMFormatting, beautify);
}

QCoro::Task<> ModelsViewController::setSpokenCommands(bool enable)
{
    return app_.setConfigField(&AppConfig::enableSpecificAudioFormatting, enable);
}

QCoro::Task<> ModelsViewController::setMeasurementFormatting(bool enable)
{
    return app_.setConfigField(&AppConfig::enableMeasurementFormatting, enable);
}

QCoro::Task<> ModelsViewController::setLexiconCorrection(bool enable)
{
    return app_.setConfigField(&AppConfig::enableLexiconCorrection, enable);
}

QCoro::Task<> ModelsViewController::setLiveTranscription(bool enable)
{
    return app_.setConfigField(&AppConfig::enableLiveTranscription, enable);
}

// The actions below may outlive this controller (the window closes during a download): after
// their first await they use only what they copied before it.

QCoro::Task<> ModelsViewController::download(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelsViewStateImpl> store = store_;
    application::AppController* app = &app_;
    // If the download throws, the await rethrows and the measurement is skipped; the other
    // measuring actions behave the same way.
    QCoro::Task<> downloading = app->downloadModel(descriptor);
    co_await downloading;
    QCoro::Task<> measuring = measureInto(store, app);
    co_await measuring;
}

void ModelsViewController::pause(const ModelDescriptor& descriptor)
{
    // Ends no download and changes no entry here; the card follows once the app state signals the
    // change.
    manager_.pauseDownload(descriptor);
}

QCoro::Task<> ModelsViewController::cancelDownload(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelsViewStateImpl> store = store_;
    application::AppController* app = &app_;
    QCoro::Task<> cancelling = manager_.cancelDownload(descriptor);
    co_await cancelling;
    QCoro::Task<> measuring = measureInto(store, app);
    co_await measuring;
}

QCoro::Task<> ModelsViewController::verify(ModelDescriptor descriptor)
{
    // The result is dropped and no measurement follows; the outcome reaches the card through the
    // model state.
    QCoro::Task<bool> verifying = manager_.verifyModel(descriptor);
    co_await verifying;
}

QCoro::Task<> ModelsViewController::deleteModel(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelsViewStateImpl> store = store_;
    application::AppController* app = &app_;
    QCoro::Task<> deleting = app->deleteModel(descriptor);
    co_await deleting;
    QCoro::Task<> measuring = measureInto(store, app);
    co_await measuring;
}

QCoro::Task<> ModelsViewController::activate(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelsViewStateImpl> store = store_;
    application::AppController* app = &app_;
    QCoro::Task<bool> activating = activate_(descriptor);
    // The bool result is ignored, so the folder is measured even when activation returns false.
    co_await activating;
    QCoro::Task<> measuring = measureInto(store, app);
    co_await measuring;
}

QCoro::Task<> ModelsViewController::selectFormattingModel(ModelDescriptor descriptor)
{
    std::shared_ptr<ModelsViewStateImpl> store = store_;
    application::AppController* app = &app_;
    // The choice comes first, so the card can already show as selected while its model is still
    // downloading. If storing it fails, no download starts.
    QCoro::Task<> choosing = app->setInstructModel(descriptor);
    co_await choosing;
    QCoro::Task<> downloading = app->downloadModel(descriptor);
    co_await downloading;
    QCoro::Task<> measuring = measureInto(store, app);
    co_await measuring;
}

} // namespace parlavox::screens
