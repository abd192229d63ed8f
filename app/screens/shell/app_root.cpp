/*
 * Binds the main window to the services that live with it and turns its events into overlay
 * actions. initState installs the event filter, then builds the bounds watcher, the theme inputs,
 * the overlay host and the hot key, the last of which calls into the host. eventFilter refuses a
 * Close event until mayClose_ is set and starts handleWindowClose instead: imports settle, unsaved
 * edits are asked about, decodes stop, and the close sequence tears the services down. Its final
 * step sets mayClose_ and closes the window. Much of this runs as detached coroutines, so window,
 * pages and dialogs are held in QPointers.
 */
#include "app_root.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/dictation_controller.h"
#include "app/application/overlay_host.h"
#include "app/application/unsaved_edits_at_close.h"
#include "app/application/window_bounds_service.h"
#include "app/audio/recorder_session.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/console.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/desktop/overlay_client.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/translator.h"
#include "app/layout/llama_server_manager.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/data_retention.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_service.h"
#include "qt_translations.h"
#include "root_module.h"
#include "update_offer.h"

#include <QCloseEvent>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>

namespace parlavox::screens {

using application::AppState;

// A number that matches no enumerator passes through the switch and gets 1.0, the same as
// standard.
double interfaceScaleOf(int interfaceSize)
{
    switch (core::InterfaceSize(interfaceSize)) {
    case core::InterfaceSize::compact: return 0.9;
    case core::InterfaceSize::large: return 1.15;
    case core::InterfaceSize::standard: break;
    }
    return 1.0;
}

namespace {

QString themeName(core::ParlavoxTheme theme)
{
    switch (theme) {
    case core::ParlavoxTheme::dark: return QStringLiteral("dark");
    case core::ParlavoxTheme::system: return QStringLiteral("system");
    case core::ParlavoxTheme::light: break;
    }
    return QStringLiteral("light");
}

} // namespace

// Both helpers are built before initState has run. The teardown steps therefore look up their
// services when they run, while the unsaved-edits check takes the report service and the database
// provider from modules right here.
AppRoot::AppRoot(RootModule& modules, QWindow& window, QQmlEngine& engine, QObject* parent)
    : QObject(parent), modules_(modules), window_(&window), engine_(engine),
      shortcuts_(AppShortcuts::forEngine(&engine))
{
    closing_ = makeCloseSequence();
    unsavedEdits_ = makeUnsavedEditsCheck();
}

AppRoot::~AppRoot()
{
    // The QPointer is null when the window was destroyed first; there is then no filter left to
    // remove.
    if (listening_ && window_) window_->removeEventFilter(this);
    dispose();
}

AppRouter* AppRoot::router() const
{
    return &modules_.router();
}

// To be called once: listening_ covers just the window's own connections, while the later steps
// build their objects anew.
void AppRoot::initState()
{
    // 1. The window's events.
    if (window_ && !listening_) {
        window_->installEventFilter(this);
        // activeChanged is emitted for losing the focus as well as for gaining it, hence the check
        // of the present state.
        connect(window_, &QWindow::activeChanged, this, [this] {
            if (window_ && window_->isActive()) onWindowFocus();
        });
        // The window goes to the background when the application loses the focus; the focus
        // moving to another window of ours (a file dialog) is no blur.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (!window_ || state == Qt::ApplicationActive) return;
            // A minimised window is left out because eventFilter reports it through
            // onWindowMinimize, with its own overlay trigger.
            if (!window_->windowStates().testFlag(Qt::WindowMinimized)) onWindowBlur();
        });
        listening_ = true;
        // The window's first frame (the splash on a start), for the start-up benchmark; the
        // model's preload waits for it.
        if (auto* view = qobject_cast<QQuickWindow*>(window_.data())) {
            connect(
                view, &QQuickWindow::frameSwapped, this,
                [] { core::AppLogger::instance().info(QStringLiteral("First frame")); }, Qt::SingleShotConnection);
            modules_.firstFrame().watch(*view);
        }
    }
    // 2. The bounds watcher.
    auto& bounds = modules_.get<application::WindowBoundsService>();
    bounds.setWindow(window_);
    watcher_ = std::make_unique<application::WindowBoundsWatcher>(bounds, *window_);
    watcher_->start();
    // 3 and 4. The theme pair and its reaction.
    AppState& state = modules_.get<AppState>();
    // The members are filled before the reactions are registered, so that applyThemeInputs has
    // true values to compare with. The emit further down then announces these first values to the
    // QML bindings.
    theme_ = themeName(state.theme());
    interfaceScale_ = interfaceScaleOf(int(state.interfaceSize()));
    observe(state.themeBindable(), [this] { applyThemeInputs(); });
    observe(state.interfaceSizeBindable(), [this] { applyThemeInputs(); });
    shortcuts_->setEnabled(state.enableKeyboardShortcuts());
    observe(state.enableKeyboardShortcutsBindable(),
            [this, &state] { shortcuts_->setEnabled(state.enableKeyboardShortcuts()); });
    emit themeInputsChanged();
    // Qt's own dialogs speak the interface language too.
    kit::Translator* translator = kit::Translator::forEngine(&engine_);
    qtTranslations_ = std::make_unique<QtTranslations>(*translator);
    // 5. The overlay panel's host; the panel is always dark.
    overlayClient_ = std::make_unique<desktop::OverlayClient>(modules_.get<engine::BinaryMessenger>());
    // The translation and the dictation language are handed over as functions, so a language
    // changed while the application runs is picked up at the next call without building the host
    // again.
    overlayHost_ = std::make_unique<application::OverlayHost>(
        state, modules_.get<application::AppController>(), modules_.get<application::DictationController>(),
        modules_.get<desktop::DictationDeliveryService>(), *overlayClient_,
        [translator](const QString& key, const QVariantMap& named) { return translator->translate(key, named); },
        [this] { return dictationLanguage(); }, [] { return true; }, window_.data());
    overlayHost_->start();
    // 6. The global hot key: a press toggles dictation, shows the panel when a recording starts
    // away from the main window (in front, the window's own dictate panel shows the take), and
    // its errors on the panel, shown for them away from the main window (a refusal while the
    // report store is unavailable, say).
    application::OverlayHost* host = overlayHost_.get();
    core::startDetached(modules_.get<desktop::GlobalHotkeyService>().start(
                            [this]() -> std::optional<QString> { return dictationLanguage(); },
                            [this]() -> std::optional<QString> { return defaultReportTitle(); },
                            [this, host] {
                                if (isMainWindowInFront()) return;
                                core::startDetached(host->present(desktop::OverlayTrigger::hotkey),
                                                    QStringLiteral("presenting the overlay panel"));
                            },
                            [this, host](const QString& key) {
                                if (isMainWindowInFront()) {
                                    host->showTransientMessage(key);
                                    return;
                                }
                                core::startDetached(host->presentMessage(key),
                                                    QStringLiteral("presenting the overlay panel"));
                            }),
                        QStringLiteral("the global hot key"));
    // The dashboard's first frame opens the setup wizard or offers an update.
    updateOffer_ = new UpdateOffer(modules_, engine_, {}, this);
    // Each route change asks again; offerStarted_ lets a single one through.
    connect(&modules_.router(), &AppRouter::currentPathChanged, this, [this] { startOfferOnFirstDashboardFrame(); });
}

// Goes from the view's root item to the child whose objectName is "pageStack" and reads its
// currentItem. The result is null as soon as one link is missing, for instance before the root is
// loaded, so callers must test it. The name has to match the one in the QML.
QQuickItem* AppRoot::currentPage() const
{
    auto* view = qobject_cast<QQuickView*>(window_.data());
    QQuickItem* root = view ? view->rootObject() : nullptr;
    QObject* stack = root ? root->findChild<QObject*>(QStringLiteral("pageStack")) : nullptr;
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

void AppRoot::startOfferOnFirstDashboardFrame()
{
    if (offerStarted_ || !isOnDashboard()) return;
    auto* view = qobject_cast<QQuickWindow*>(window_.data());
    if (!view) return;
    // Set before the frame arrives, so that leaving and re-entering the dashboard meanwhile
    // connects nothing twice. It comes after the view check, so a return there leaves a later
    // visit free to try.
    offerStarted_ = true;
    // Single shot where the render thread emits: a disconnect here would leave the frames it
    // swapped meanwhile queued.
    connect(
        view, &QQuickWindow::frameSwapped, this,
        [this] {
            core::AppLogger::instance().info(QStringLiteral("Dashboard first frame"));
            // Once the frame is on screen, outside the render step.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The page is looked up when the queued call runs, not when the connection is
                    // made, so the offer gets the page shown at that moment.
                    core::startDetached(updateOffer_->watchForUpdateOffer(QPointer<QQuickItem>(currentPage())),
                                        QStringLiteral("the dashboard's update offer"));
                },
                Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    // Asks for a frame: an idle scene might swap none, and the single-shot connection would go on
    // waiting.
    view->update();
}

// Both the theme and the size reaction end here, and one signal serves both properties. Going from
// standard to large changes the scale from 1.0 to 1.15 and emits once; a reaction that leaves both
// values as they were emits nothing. The exact comparison of doubles holds because both sides come
// from the constants in interfaceScaleOf.
void AppRoot::applyThemeInputs()
{
    const AppState& state = modules_.get<AppState>();
    const QString theme = themeName(state.theme());
    const double scale = interfaceScaleOf(int(state.interfaceSize()));
    if (theme == theme_ && scale == interfaceScale_) return;
    theme_ = theme;
    interfaceScale_ = scale;
    emit themeInputsChanged();
}

bool AppRoot::isOnDashboard() const
{
    const QString path = modules_.router().currentPath();
    // The test is for a part of the path, so routes nested under the dashboard count too. An empty
    // path, before the first navigation, is read as "/" and gives false.
    return (path.isEmpty() ? QStringLiteral("/") : path).contains(QLatin1String("/dashboard"));
}

QString AppRoot::dictationLanguage() const
{
    const QString code = kit::Translator::forEngine(&engine_)->currentLanguageCode();
    // The same code as the fallback in app_locale.cpp; the two have to change together, or
    // dictation and interface could start from different languages.
    return code.isEmpty() ? QStringLiteral("fr") : code;
}

QString AppRoot::defaultReportTitle() const
{
    return kit::Translator::forEngine(&engine_)->translateKey(QStringLiteral("createNewReportDefaultTitle"));
}

bool AppRoot::isMainWindowInFront() const
{
    // In front with its own dialogs (a file dialog has the focus): as for a blur, only another
    // application's window takes the front.
    return window_ && window_->isVisible() && !window_->windowStates().testFlag(Qt::WindowMinimized)
        && (window_->isActive() || QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void AppRoot::onWindowMinimize()
{
    // overlayHost_ is null until initState has built it. Away from the dashboard, minimising does
    // not bring up the panel.
    if (!isOnDashboard() || !overlayHost_) return;
    core::startDetached(overlayHost_->present(desktop::OverlayTrigger::minimize),
                        QStringLiteral("presenting the overlay panel"));
}

void AppRoot::onWindowBlur()
{
    if (!isOnDashboard() || !overlayHost_) return;
    core::startDetached(overlayHost_->present(desktop::OverlayTrigger::appSwitch),
                        QStringLiteral("presenting the overlay panel"));
}

void AppRoot::onWindowFocus()
{
    // Unlike the two handlers above, this one does not ask for the dashboard: the hot key can open
    // the panel from other pages, and it has to go whichever page the window returns to.
    if (!overlayHost_) return;
    core::startDetached(overlayHost_->dismiss(), QStringLiteral("dismissing the overlay panel"));
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        // Once the close sequence has set mayClose_, the Close event takes the normal way to the
        // window.
        if (event->type() == QEvent::Close && !mayClose_) {
            // The close button only asks: the close sequence decides when the window goes.
            event->ignore();
            core::startDetached(handleWindowClose(), QStringLiteral("the close sequence"));
            // Returning true keeps the event from the window itself, and the ignored event makes
            // Qt leave the window open.
            return true;
        }
        // The same event type reports maximising and restoring, so the state is read to pick out
        // minimising. The event still goes on to the window afterwards.
        if (event->type() == QEvent::WindowStateChange && window_->windowStates().testFlag(Qt::WindowMinimized)) {
            onWindowMinimize();
        }
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> AppRoot::handleWindowClose()
{
    // Two guards for two phases: checkingUnsavedEdits_ covers the wait for imports and the
    // question to the user, isClosing the sequence itself. A second press of the close button
    // while the question is open returns here rather than opening another dialog.
    if (isClosing() || checkingUnsavedEdits_) co_return;
    checkingUnsavedEdits_ = true;
    auto importing = waitForImports();
    co_await std::move(importing);
    auto checking = unsavedEdits_->mayClose();
    const bool mayClose = co_await std::move(checking);
    // Cleared whatever the answer, so that after a decision to stay the next close asks again. No
    // co_await stands between this line and the start of the sequence.
    checkingUnsavedEdits_ = false;
    if (!mayClose) co_return;
    // Decodes are stopped after the check has agreed to the close; stopping them earlier would cut
    // a running take short even when the user chooses to stay.
    QPointer<kit::PxDialogRoute> notice = stopWorkForClose();
    auto running = closing_->run();
    co_await std::move(running);
    // The pointer is null when there was nothing to announce or when the dialog has already been
    // destroyed, for example along with the window.
    if (notice) notice->close();
}

QPointer<kit::PxDialogRoute> AppRoot::stopWorkForClose()
{
    // A take being transcribed stops now rather than hold the close: it stays queued until
    // its job fails, which keeps its file for the next start like the takes still waiting.
    auto& engines = modules_.get<speech::TranscriptionEngines>();
    engines.whisper.stopRunningDecodes();
    engines.sherpaOnnx.stopRunningDecodes();
    const AppState& state = modules_.get<AppState>();
    const application::OperationQueue& queue = state.operationQueue();
    // The engines have been told to stop whatever the queue holds; an empty queue just means that
    // no notice is needed.
    if (queue.isEmpty()) return nullptr;
    // Formatting and other kinds of job do not count as takes. This affects the wording of the
    // notice, not what gets stopped.
    const bool takesWaiting = std::any_of(queue.begin(), queue.end(), [](const core::PendingOperationPtr& job) {
        return job->kind() == core::PendingOperation::Kind::transcription;
    });
    core::AppLogger::instance().info(QStringLiteral("The close stops the work under way."));
    QPointer<QQuickItem> page(currentPage());
    if (!page) return nullptr;
    // Parented to this object, so the component outlives the dialog made from it and is destroyed
    // with AppRoot at the latest.
    auto* component = new QQmlComponent(&engine_,
                                        QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/ClosingDialog.qml")),
                                        QQmlComponent::PreferSynchronous, this);
    QPointer<kit::PxDialogRoute> route = kit::PxDialogs::openDialog(component, page.data(),
                                                                    kit::PxDialogs::kDefaultBarrierLabel, false);
    if (auto* content = route && route->popup() ? route->popup()->property("contentItem").value<QQuickItem*>()
                                                : nullptr) {
        // True when at least one transcription is queued and retention keeps data on close. With a
        // lone formatting job in the queue it is false, even if data is kept.
        content->setProperty("takesKept", takesWaiting && modules_.get<storage::DataRetention>().keepDataOnClose());
    }
    return route;
}

QCoro::Task<> AppRoot::waitForImports()
{
    auto& dictation = modules_.get<application::DictationController>();
    // Without an import under way the coroutine ends at once, and the close goes on without a
    // dialog.
    if (!dictation.isImporting()) co_return;
    // A file half converted would be lost: its conversion ends first, and its queued take is
    // kept by the close for the next start. The physician sees why the window stays.
    core::AppLogger::instance().info(QStringLiteral("The close waits for the imports under way."));
    QPointer<QQuickItem> page(currentPage());
    auto* component = new QQmlComponent(&engine_,
                                        QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/CloseAfterImportDialog.qml")),
                                        QQmlComponent::PreferSynchronous, this);
    // With no page to show it on, the dialog is left out but the wait below still takes place.
    QPointer<kit::PxDialogRoute> route = page
        ? kit::PxDialogs::openDialog(component, page.data(), kit::PxDialogs::kDefaultBarrierLabel, false)
        : nullptr;
    auto settling = dictation.importsSettled();
    co_await std::move(settling);
    // The dialog may have gone during the wait, in which case the QPointer is null.
    if (route) route->close();
    component->deleteLater();
}

std::unique_ptr<application::UnsavedEditsAtClose> AppRoot::makeUnsavedEditsCheck()
{
    using Choice = application::UnsavedEditsAtClose::Choice;
    RootModule& modules = modules_;
    // Shows the number of unsaved edits and turns the dialog's result into a Choice. The dialog is
    // filled through properties on its content item, whose names must match those in
    // UnsavedEditsDialog.qml.
    auto ask = [this](int unsaved) -> QCoro::Task<Choice> {
        // Why they are unsaved, when it is known: a full disk and what to do about it.
        const storage::ReportService& reports = modules_.get<storage::ReportService>();
        const bool diskFull = reports.writeFailure() == storage::ReportService::diskFullDescriptionKey;
        // Their recordings stay in the audio cache and are offered at the next start.
        const int keptTakes = int(reports.unstoredAudioCount());
        QPointer<QQuickItem> page(currentPage());
        auto* component = new QQmlComponent(&engine_,
                                            QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/UnsavedEditsDialog.qml")),
                                            QQmlComponent::PreferSynchronous, this);
        QPointer<kit::PxDialogRoute> route = page ? kit::PxDialogs::openDialog(component, page.data()) : nullptr;
        if (!route) {
            // Nowhere to ask (no page shown): the close goes on, and says what is lost.
            core::printLine(QStringLiteral("%1 report edit(s) could not be saved; closing without them.").arg(unsaved));
            component->deleteLater();
            co_return Choice::closeAnyway;
        }
        if (auto* content = route->popup() ? route->popup()->property("contentItem").value<QQuickItem*>() : nullptr) {
            content->setProperty("count", unsaved);
            content->setProperty("diskFull", diskFull);
            content->setProperty("keptTakes", keptTakes);
        }
        auto waiting = kit::PxDialogs::waitFor(route);
        const std::optional<QVariant> answer = co_await std::move(waiting);
        component->deleteLater();
        // A dialog that ends without an answer counts as staying, the choice that gives up no
        // edits.
        if (!answer) co_return Choice::stay;
        // "close" gives the edits up; every other answer means another attempt at saving, so a
        // renamed answer in the QML would turn closing into retrying.
        co_return answer->toString() == QLatin1String("close") ? Choice::closeAnyway : Choice::retry;
    };
    return std::make_unique<application::UnsavedEditsAtClose>(
        modules.get<storage::ReportService>(), modules.get<storage::DatabaseProvider>(),
        [&modules] { return modules.get<storage::DataRetention>().keepDataOnClose(); }, std::move(ask));
}

std::unique_ptr<application::CloseSequence> AppRoot::makeCloseSequence()
{
    using Step = application::CloseSequence::Step;
    // Capturing this reference by reference binds the lambdas to the RootModule itself, not to the
    // local name, so they remain valid after the function returns.
    RootModule& modules = modules_;
    Step retention = [&modules]() { return modules.get<storage::DataRetention>().applyOnClose(); };
    // The entries stand in the order they depend on: the hot key goes before the engines it can
    // put to work, the wait for jobs comes after both engines have stopped, and the recorder is
    // last. As coroutine lambdas keep their captures in the closure and not in the coroutine
    // frame, the closures must stay alive while their steps are suspended.
    std::vector<application::CloseSequence::Teardown> teardown;
    teardown.push_back({QStringLiteral("window bounds"), [this]() -> QCoro::Task<> {
                            // Null when the close comes without initState having run; the overlay
                            // host below is tested for the same reason.
                            if (!watcher_) co_return;
                            auto disposing = watcher_->dispose();
                            co_await std::move(disposing);
                        }});
    teardown.push_back({QStringLiteral("overlay host"), [this]() -> QCoro::Task<> {
                            if (!overlayHost_) co_return;
                            auto disposing = overlayHost_->dispose();
                            co_await std::move(disposing);
                        }});
    teardown.push_back({QStringLiteral("global hot key"), [&modules]() -> QCoro::Task<> {
                            // This call is synchronous; the coroutine around it is there to fit
                            // the type of the teardown list.
                            modules.get<desktop::GlobalHotkeyService>().dispose();
                            co_return;
                        }});
    teardown.push_back({QStringLiteral("whisper.cpp"), [&modules]() -> QCoro::Task<> {
                            auto& whisper = modules.get<speech::TranscriptionEngines>().whisper;
                            // Also a decode the queue started since the close began.
                            whisper.stopRunningDecodes();
                            // Stopping comes first, then unloading, and the awaited release last,
                            // so the step does not end before the engine reports its release.
                            whisper.unload();
                            auto releasing = whisper.release();
                            co_await std::move(releasing);
                        }});
    teardown.push_back({QStringLiteral("sherpa-onnx"), [&modules]() -> QCoro::Task<> {
                            auto& sherpa = modules.get<speech::TranscriptionEngines>().sherpaOnnx;
                            sherpa.stopRunningDecodes();
                            sherpa.unload();
                            auto releasing = sherpa.release();
                            co_await std::move(releasing);
                        }});
    teardown.push_back({QStringLiteral("transcription jobs"), [&modules]() -> QCoro::Task<> {
                            // Their decodes stopped and the models gone, the jobs under way end
                            // at once: they do before what they use goes with the window.
                            const AppState& state = modules.get<AppState>();
                            const auto transcribing = [&state] {
                                const core::PendingOperationPtr job = state.currentOperation();
                                // No current job means nothing to wait for. A formatting job does
                                // not hold this step either; the language-model server is killed
                                // in the next one.
                                return job && job->kind() != core::PendingOperation::Kind::formatting;
                            };
                            QDeadlineTimer deadline(application::CloseSequence::kRetentionLimit);
                            // Each round wakes on a change of the current operation or after 100
                            // ms, then tests again. A job ending after 30 ms is noticed through
                            // the signal; one whose end is not signalled is noticed at the next
                            // 100 ms tick. A job that hangs holds the close until the deadline,
                            // plus at most about one tick.
                            while (transcribing() && !deadline.hasExpired()) {
                                auto changed = qCoro(&state, &AppState::currentOperationChanged,
                                                     std::chrono::milliseconds(100));
                                co_await std::move(changed);
                            }
                        }});
    teardown.push_back({QStringLiteral("language-model server"), [&modules]() -> QCoro::Task<> {
                            modules.get<layout::LlamaServerManager>().killNow();
                            co_return;
                        }});
    teardown.push_back({QStringLiteral("recorder"), [&modules]() -> QCoro::Task<> {
                            // Queued takes and those said to be kept stay in the audio cache.
                            const QStringList keep = modules.services().takeFilesToKeep();
                            auto disposing = modules.get<AppState>().sessionRecorder()->dispose(keep);
                            co_await std::move(disposing);
                        }});
    Step destroy = [this]() -> QCoro::Task<> {
        // Must come before close(), which sends its Close event through eventFilter: with the flag
        // still false the event would be ignored and the window would stay.
        mayClose_ = true;
        if (window_) window_->close();
        emit closed();
        co_return;
    };
    return std::make_unique<application::CloseSequence>(std::move(retention), std::move(teardown), std::move(destroy));
}

} // namespace parlavox::screens
