/*
 * Runs the overlay panel from the main engine as a loop of commands in and snapshots out. A
 * message on the host port is decoded, carried out through the dictation controller, the overlay
 * client or the main window, and in most cases answered with a fresh snapshot of the whole panel
 * state. The panel is sent no differences, so a lost or repeated snapshot does no lasting harm.
 * shown_ and disposed_ are set before the first wait of the coroutines that change them, which
 * keeps overlapping calls from doing the same work twice. Commands are heard only after start().
 */
#include "app/application/overlay_host.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/dictation_controller.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/error.h"
#include "app/core/liveness_guard.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/desktop/overlay_client.h"
#include "engine/port_registry.h"

#include <exception>

namespace parlavox::application {

using desktop::OverlayAction;
using desktop::OverlayPanelState;
using desktop::OverlayTrigger;
using engine::PortRegistry;

OverlayHost::OverlayHost(AppState& state, AppController& controller, DictationController& dictation,
                         desktop::DictationDeliveryService& delivery, desktop::OverlayClient& overlay,
                         Translate translate, std::function<QString()> language, std::function<bool()> isDark,
                         QWindow* mainWindow, QObject* parent)
    : QObject(parent), state_(state), controller_(controller), dictation_(dictation), delivery_(delivery),
      overlay_(overlay), translate_(std::move(translate)), language_(std::move(language)), isDark_(std::move(isDark)),
      mainWindow_(mainWindow), port_(new engine::ReceivePort(this))
{
    // Only configured here: showPanel starts this timer, dismiss and dispose stop it.
    refreshTimer_.setInterval(refreshInterval);
    connect(&refreshTimer_, &QTimer::timeout, this, &OverlayHost::pushState);
    // The messages last their whole time: a coarse timer could end them 5 % early.
    errorTimer_.setTimerType(Qt::PreciseTimer);
    insertionTimer_.setTimerType(Qt::PreciseTimer);
    errorTimer_.setSingleShot(true);
    errorTimer_.setInterval(errorDuration);
    // The text is cleared before the push, so the snapshot that goes out no longer carries it. The
    // push is needed because the 66 ms refresh may not be running.
    connect(&errorTimer_, &QTimer::timeout, this, [this] {
        errorMessage_.reset();
        pushState();
    });
    insertionTimer_.setSingleShot(true);
    insertionTimer_.setInterval(insertionDuration);
    connect(&insertionTimer_, &QTimer::timeout, this, [this] {
        insertionMessage_.reset();
        pushState();
    });
}

// A destroyed port reads as unregistered: nothing to remove here.
OverlayHost::~OverlayHost() = default;

// The connections go through addSubscription so that the base class holds them, and dispose() ends
// them through ReactiveController::dispose().
void OverlayHost::start()
{
    PortRegistry::instance().registerPortWithName(port_, hostPortName);
    // A slot cannot wait for a coroutine, so each message runs detached. A second command can
    // therefore begin while an earlier one is still waiting.
    addSubscription(connect(port_, &engine::ReceivePort::messageReceived, this, [this](const QVariant& message) {
        core::startDetached(handlePanelMessage(message), QStringLiteral("Overlay message"));
    }));
    addSubscription(connect(&delivery_, &desktop::DictationDeliveryService::lastResultChanged, this,
                            &OverlayHost::onInsertionResult));
    // A take that ends by itself says why on the panel too.
    addSubscription(connect(&dictation_, &DictationController::takeInterrupted, this,
                            [this](const QString& descriptionKey) { showTransientMessage(descriptionKey); }));
}

// While no configuration is available the overlay counts as off.
bool OverlayHost::isOverlayModeOn() const
{
    const std::optional<AppConfig>& config = state_.appConfig().value();
    return config && config->useOverlayMode;
}

// Two levels are checked: the outer optional is empty when the state has no value, and the pointer
// inside it is null when no report is selected. Either one means no panel.
bool OverlayHost::isOverlayWanted() const
{
    return isOverlayModeOn() && state_.selectedReport().value().has_value() && *state_.selectedReport().value();
}

// A recorder that holds a path counts as active in any state, so a take that is not being recorded
// at this moment still keeps the panel wanted on an app switch.
bool OverlayHost::isDictationActive() const
{
    const audio::RecorderSession* recorder = state_.sessionRecorder();
    return recorder->state() == audio::RecorderState::recording || recorder->currentPath().has_value();
}

// The policy concerns app switches alone; any other trigger passes. Under a policy other than
// `always`, an app switch shows the panel only during a dictation.
bool OverlayHost::shouldPresent(OverlayTrigger trigger) const
{
    if (trigger != OverlayTrigger::appSwitch) return true;
    const std::optional<AppConfig>& config = state_.appConfig().value();
    if (!config || config->overlayAppSwitchPolicy == core::OverlayAppSwitchPolicy::always) return true;
    return isDictationActive();
}

// All conditions are checked, and shown_ is set in showPanel, before anything is waited for, so a
// second trigger arriving meanwhile returns here.
QCoro::Task<> OverlayHost::present(OverlayTrigger trigger)
{
    if (shown_ || disposed_ || !isOverlayWanted() || !shouldPresent(trigger)) co_return;
    QCoro::Task<> showing = showPanel();
    co_await showing;
}

// The message is stored first, so a panel that is already up gets it at once and a new one finds
// it in its first snapshot. The 5 s run from the call, so the time taken to show the panel counts
// towards them.
QCoro::Task<> OverlayHost::presentMessage(QString translationKey)
{
    showTransientMessage(translationKey);
    if (shown_ || disposed_ || !isOverlayModeOn()) co_return;
    QCoro::Task<> showing = showPanel();
    co_await showing;
}

// The caller must have checked that a configuration exists, since it is dereferenced here without
// a test; present and presentMessage both do so through isOverlayModeOn().
QCoro::Task<> OverlayHost::showPanel()
{
    std::optional<desktop::OverlayPanelPosition> position;
    const AppConfig config = *state_.appConfig().value();
    // A position needs both coordinates. With only one stored, the client is given none.
    if (config.overlayX && config.overlayY)
        position = desktop::OverlayPanelPosition{*config.overlayX, *config.overlayY};
    // Set before the wait: a present() that comes while the panel is opening must not open it
    // again.
    shown_ = true;
    QCoro::Task<> showing = overlay_.showOverlayPanel(position);
    co_await core::whileAlive(this, showing);
    pushState();
    refreshTimer_.start();
}

// The position is read before the panel is hidden, while it is still there to be asked. Clearing
// shown_ first makes a second dismiss() return at once.
QCoro::Task<> OverlayHost::dismiss()
{
    if (!shown_) co_return;
    shown_ = false;
    refreshTimer_.stop();
    QCoro::Task<> saving = savePanelPosition();
    co_await core::whileAlive(this, saving);
    QCoro::Task<> hiding = overlay_.hideOverlayPanel();
    co_await hiding;
}

QCoro::Task<> OverlayHost::savePanelPosition()
{
    QCoro::Task<std::optional<desktop::OverlayPanelPosition>> reading = overlay_.getOverlayPanelPosition();
    const std::optional<desktop::OverlayPanelPosition> position = co_await core::whileAlive(this, reading);
    if (!position) co_return;
    QCoro::Task<> saving = controller_.setOverlayPosition(position->x, position->y);
    co_await saving;
}

// The panel's port is looked up anew for each push, because the panel may register later or go
// away. Without a panel, no snapshot is built.
void OverlayHost::pushState()
{
    const std::optional<engine::SendPort> panel = PortRegistry::instance().lookupPortByName(panelPortName);
    if (panel) panel->send(snapshot().toMap());
}

// Takes whose text is empty or only white space do not count: one take with real text is enough.
bool OverlayHost::canGenerateReport() const
{
    if (!state_.enableReportFormatting()) return false;
    const std::optional<core::ReportPtr>& report = state_.selectedReport().value();
    if (!report || !*report) return false;
    const QList<core::TranscriptionPtr>& takes = (*report)->transcriptions;
    return std::any_of(takes.cbegin(), takes.cend(),
                       [](const core::TranscriptionPtr& take) { return take && !take->content.trimmed().isEmpty(); });
}

// The labels are translated again for each snapshot, so a change of language reaches the panel
// with the next push.
QMap<QString, QString> OverlayHost::labels() const
{
    QMap<QString, QString> texts;
    for (const auto& [label, key] : desktop::overlayLabelKeys)
        texts.insert(QString::fromLatin1(label), translate_(QString::fromLatin1(key), {}));
    return texts;
}

OverlayPanelState OverlayHost::snapshot() const
{
    const audio::RecorderSession* recorder = state_.sessionRecorder();
    OverlayPanelState panel;
    // Cast by number: both enums must give the same value to the same state, so a change to one
    // has to be made in the other.
    panel.recorderState = desktop::OverlayRecorderState(int(recorder->state()));
    panel.duration = recorder->elapsed();
    const QList<double> levels = recorder->levels();
    panel.amplitudes.reserve(std::min(levels.size(), OverlayPanelState::maxAmplitudes));
    // Keeps the newest levels, oldest first. Were the limit 40, 100 levels would start at index 60
    // and 25 levels at 0, since std::max stops the negative difference.
    for (qsizetype i = std::max<qsizetype>(0, levels.size() - OverlayPanelState::maxAmplitudes); i < levels.size(); ++i)
        panel.amplitudes << float(levels.at(i));
    const std::optional<core::ReportPtr>& report = state_.selectedReport().value();
    if (report && *report) panel.reportTitle = (*report)->title;
    panel.hasPendingRecord = recorder->currentPath().has_value();
    panel.canGenerateReport = canGenerateReport();
    const core::PendingOperationPtr current = state_.currentOperation();
    // Busy means that the running job belongs to the selected report, matched by id. A job for
    // another report leaves the panel free.
    panel.isBusy = current && current->report && report && *report && current->report->id == (*report)->id;
    if (isDark_) isDark_();
    panel.isDark = true;
    panel.labels = labels();
    panel.errorMessage = errorMessage_;
    panel.insertionMessage = insertionMessage_;
    return panel;
}

// The message is taken by value because the coroutine may outlive the signal's argument. One that
// does not decode is dropped silently; a failing command is logged here, as no caller waits for
// it.
QCoro::Task<> OverlayHost::handlePanelMessage(QVariant message)
{
    const std::optional<desktop::OverlayCommand> command = desktop::OverlayCommand::fromMessage(message);
    if (!command) co_return;
    try {
        QCoro::Task<> performing = performAction(*command);
        co_await performing;
    } catch (...) {
        core::AppLogger::instance().error(QStringLiteral("Overlay command ")
                                              + desktop::overlayActionName(command->action) + QStringLiteral(" failed"),
                                          core::failureText(std::current_exception()));
    }
}

// The language is read once, before any wait, so a command keeps the language in force when it
// began.
QCoro::Task<> OverlayHost::performAction(desktop::OverlayCommand command)
{
    const QString language = language_ ? language_() : QString();
    switch (command.action) {
    // Gives a panel that has just announced itself its state without waiting for the next refresh.
    case OverlayAction::hello: pushState(); break;
    case OverlayAction::toggleRecording: {
        QCoro::Task<std::optional<QString>> toggling = dictation_.toggleRecording(language);
        const std::optional<QString> errorKey = co_await core::whileAlive(this, toggling);
        // showTransientMessage pushes by itself, so both branches send one snapshot.
        if (errorKey) {
            showTransientMessage(*errorKey);
        } else {
            pushState();
        }
        break;
    }
    case OverlayAction::transcribe: {
        QCoro::Task<> stopping = dictation_.stopAndTranscribe(language);
        co_await core::whileAlive(this, stopping);
        pushState();
        break;
    }
    case OverlayAction::generateReport: {
        QCoro::Task<> queueing = dictation_.layOutSelectedReport(language);
        co_await core::whileAlive(this, queueing);
        pushState();
        break;
    }
    case OverlayAction::discard: {
        QCoro::Task<> cancelling = dictation_.cancel();
        co_await core::whileAlive(this, cancelling);
        pushState();
        break;
    }
    case OverlayAction::restoreMainWindow: {
        QCoro::Task<> restoring = restoreMainWindow();
        co_await restoring;
        break;
    }
    case OverlayAction::startDrag: {
        QCoro::Task<> dragging = overlay_.startOverlayPanelDrag();
        co_await core::whileAlive(this, dragging);
        // Read only after the drag call has completed, so that the new place is stored.
        QCoro::Task<> saving = savePanelPosition();
        co_await saving;
        break;
    }
    }
}

// The window pointer is tested after the wait, since the window may be destroyed meanwhile and the
// QPointer then reads null. If no panel is shown, dismiss() returns at once and the window still
// comes back.
QCoro::Task<> OverlayHost::restoreMainWindow()
{
    QCoro::Task<> dismissing = dismiss();
    co_await core::whileAlive(this, dismissing);
    if (!mainWindow_) co_return;
    mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

// Starting a running timer restarts it: a message that replaces another after 3 s is cleared 5 s
// after its own arrival, not 2 s.
void OverlayHost::showTransientMessage(const QString& translationKey, const QVariantMap& args)
{
    errorMessage_ = translate_(translationKey, args);
    pushState();
    errorTimer_.start();
}

// Partial results are handled first, with their counts, such as 3 of 10; then failures by status.
// Both use the error text.
void OverlayHost::onInsertionResult()
{
    const desktop::DictationInsertionResultPtr result = delivery_.lastResult();
    if (!result) return;
    if (result->isPartial()) {
        showTransientMessage(desktop::dictationInsertionPartialDescriptionKey(),
                             {{QStringLiteral("count"), result->inserted}, {QStringLiteral("total"), result->total}});
        return;
    }
    if (!result->isDelivered()) {
        showTransientMessage(desktop::dictationInsertionDescriptionKey(result->status));
        return;
    }
    // Success has its own text and timer, so it neither replaces an error still on display nor
    // shortens its time.
    insertionMessage_ = translate_(QStringLiteral("dictationInsertDeliveredLabel"),
                                   {{QStringLiteral("app"), result->appName}});
    pushState();
    insertionTimer_.start();
}

// disposed_ is set first, so present() and presentMessage() open no panel during the waits below.
// The position is saved only if the panel was shown, and before it is hidden; the port's name is
// removed before the port closes, so that no lookup finds a closed port.
QCoro::Task<> OverlayHost::dispose()
{
    if (disposed_) co_return;
    disposed_ = true;
    ReactiveController::dispose();
    refreshTimer_.stop();
    errorTimer_.stop();
    insertionTimer_.stop();
    if (shown_) {
        shown_ = false;
        QCoro::Task<> saving = savePanelPosition();
        co_await core::whileAlive(this, saving);
    }
    PortRegistry::instance().removePortNameMapping(hostPortName);
    port_->close();
    QCoro::Task<> hiding = overlay_.hideOverlayPanel();
    co_await hiding;
}

} // namespace parlavox::application
