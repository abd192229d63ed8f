#pragma once

#include "app/core/reactive_controller.h"
#include "app/core/settings_enums.h"
#include "app/models/model_descriptor.h"
#include "app/models/model_state.h"
#include "app/screens/settings/models_view_state_impl.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace parlavox::application {
class AppController;
class AppState;
} // namespace parlavox::application
namespace parlavox::models {
class ModelManager;
}

namespace parlavox::screens {

// One card of a model list, built afresh from the store.
struct ModelCardEntry {
    models::ModelState state;
    bool selected = false;
    bool locked = false;

    // Not locked, neither downloading nor verifying, not already selected.
    bool canSelect() const;
    // The bytes the model takes when the app downloaded it (the extracted size of an archive).
    qint64 installedSize() const;
};

// The logic behind the model lists of the settings: which models are listed, which is
// selected, which are locked while another one is busy, and the card actions. Lives as long
// as the settings route; an action still running when it goes ends in the model manager and
// the store, never in it.
class ModelsViewController : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings module")

public:
    using Activate = std::function<QCoro::Task<bool>(models::ModelDescriptor)>;

    ModelsViewController(application::AppState& state, application::AppController& app, models::ModelManager& manager,
                         Activate activate, QObject* parent = nullptr);
    ~ModelsViewController() override;

    ModelsViewStateImpl& store() { return *store_; }

    QList<ModelCardEntry> transcriptionEntries() const;
    QList<ModelCardEntry> instructEntries() const;
    QList<ModelCardEntry> cardEntries(const QList<models::ModelDescriptor>& descriptors,
                                      const std::optional<models::ModelDescriptor>& selected) const;
    // The manager's catalogue models of one kind, in catalogue order.
    QList<models::ModelDescriptor> catalogueOf(models::ModelKind kind) const;
    bool isBusy() const;

    // Measures the models folder into the store; returns at once while a measurement runs.
    QCoro::Task<> refreshModelStorage();

    QCoro::Task<> setReportFormattingMode(core::ReportFormattingMode mode);
    QCoro::Task<> setResidency(core::FormattingModelResidency residency);
    QCoro::Task<> setBeautify(bool beautify);
    QCoro::Task<> setSpokenCommands(bool enable);
    QCoro::Task<> setMeasurementFormatting(bool enable);
    QCoro::Task<> setLexiconCorrection(bool enable);
    QCoro::Task<> setLiveTranscription(bool enable);

    // Card actions and taps.
    QCoro::Task<> download(models::ModelDescriptor descriptor);
    void pause(const models::ModelDescriptor& descriptor);
    QCoro::Task<> cancelDownload(models::ModelDescriptor descriptor);
    QCoro::Task<> verify(models::ModelDescriptor descriptor);
    QCoro::Task<> deleteModel(models::ModelDescriptor descriptor);
    QCoro::Task<> activate(models::ModelDescriptor descriptor);
    QCoro::Task<> selectFormattingModel(models::ModelDescriptor descriptor);

    application::AppState& appState() { return state_; }

private:
    // The store outlives this controller while an action awaits, so a late measurement
    // writes into a store nobody shows rather than into freed memory.
    static QCoro::Task<> measureInto(std::shared_ptr<ModelsViewStateImpl> store, application::AppController* app);

    application::AppState& state_;
    application::AppController& app_;
    models::ModelManager& manager_;
    Activate activate_;
    std::shared_ptr<ModelsViewStateImpl> store_;
};

} // namespace parlavox::screens
