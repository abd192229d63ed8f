/*
 * Runs the start-up behind the splash and tells its page what to show and when to leave. start()
 * sends off the update check, announces takes left behind and awaits the controller's start,
 * during which the model's preload can begin. The results land in the shared application state;
 * observers turn its changes into the changed signal, and the page's properties are read back from
 * that state. watchDestination() follows the same state and navigates once model and reports are
 * there, which can be before start() has ended.
 */
#include "splash_controller.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/kept_takes.h"
#include "app/application/model_activation.h"
#include "app/application/startup_purge.h"
#include "app/application/update_checker.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "first_frame_gate.h"

#include <algorithm>

namespace parlavox::screens {

using models::LoadModelStatus;

namespace {

// The model's load takes processor time the window's first frame needs: it starts after it.
QCoro::Task<> preloadAfterFirstFrame(FirstFrameGate* firstFrame, application::ModelActivation* activation)
{
    // Uses only the gate and the activation, so this coroutine does not depend on the splash
    // controller's lifetime.
    auto showing = firstFrame->opened();
    co_await std::move(showing);
    auto preloading = activation->preloadSelectedModel();
    co_await std::move(preloading);
}

} // namespace

SplashController::SplashController(application::AppState& state, application::AppController& controller,
                                   application::UpdateChecker& updates, const core::BootstrapConfig& config,
                                   application::ModelActivation& activation, core::AppNotices& notices,
                                   FirstFrameGate& firstFrame, Navigate navigate, QObject* parent)
    : QObject(parent), state_(state), controller_(controller), updates_(updates), config_(config),
      activation_(activation), notices_(notices), firstFrame_(firstFrame), navigate_(std::move(navigate))
{
    observe(state_.loadModelStatusBindable(), [this] {
        // The log line takes its cause from the load failure, so the failure has to be in the
        // state before the status turns to error.
        if (loadFailed()) logStop();
        emit changed();
    });
    // The properties share one notify signal: a change to any of these values makes QML read all
    // of them again.
    observe(state_.loadModelFailureBindable(), [this] { emit changed(); });
    observe(state_.isDownloadingModelBindable(), [this] { emit changed(); });
    observe(state_.modelStatesBindable(), [this] { emit changed(); });
    observe(notices_.bindableNotices(), [this] { emit changed(); });
    observe(state_.reportStoreBindable(), [this] { emit changed(); });
    // Comes last, because a coroutine runs at once up to its first suspension and can already
    // change what the observers follow.
    core::startDetached(start(), QStringLiteral("the splash screen's start-up"));
}

SplashController::~SplashController()
{
    dispose();
}

QCoro::Task<> SplashController::start()
{
    // The update check runs on its own; its result reaches the store whenever it comes.
    application::AppState* state = &state_;
    // The lambda is a temporary that is gone after this statement, and captures would go with it.
    // Parameters are kept in the coroutine's frame, so everything is passed that way, and nothing
    // refers to the splash controller, which may be gone when the answer comes.
    core::startDetached(
        [](application::UpdateChecker& updates, QString version, application::AppState* store) -> QCoro::Task<> {
            auto checking = updates.check(version);
            const std::optional<core::AvailableUpdate> update = co_await std::move(checking);
            // An empty result is stored too and replaces what an earlier check left.
            store->setAvailableUpdate(update);
        }(updates_, config_.appVersionName, state),
        QStringLiteral("the update check"));

    // Announced before the loads: the splash may be gone when they end.
    application::KeptTakes::announceLeftTakes(application::takesLeftInAudioCache(), notices_);

    // The model loads while the reports are still being read: it needs only the configuration
    // and the model states. The splash leaves once both are shown, before the loads end.
    std::optional<QCoro::Task<>> preloading;
    const bool preload = config_.preloadModel;
    application::ModelActivation* activation = &activation_;
    FirstFrameGate* firstFrame = &firstFrame_;
    auto starting = controller_.start([&preloading, preload, activation, firstFrame] {
        // Fills the optional in the frame of start(). The preload begins here but is not awaited,
        // so the controller's start is not held up by it.
        if (preload) preloading.emplace(preloadAfterFirstFrame(firstFrame, activation));
    });
    co_await core::whileAlive(this, starting);
    if (preloading) {
        co_await std::move(*preloading);
    } else {
        // With no preload the status is set by hand, because destination() stays at wait until it
        // is ready.
        state_.setLoadModelStatus(LoadModelStatus::ready);
    }
}

SplashController::SplashDestination SplashController::destination() const
{
    // The model may be ready before the reports are read: the dashboard waits for their rows
    // (or for their load to end, failed or empty).
    const auto reports = state_.reports();
    // Only "no rows yet and still loading" counts as not shown; a reload over rows already read
    // passes.
    const bool reportsShown = reports.hasValue() || !reports.isLoading();
    return state_.loadModelStatus() == LoadModelStatus::ready && reportsShown ? SplashDestination::dashboard
                                                                              : SplashDestination::wait;
}

void SplashController::watchDestination()
{
    // Each call arms the navigation again, while the observers are installed only once.
    routed_ = false;
    const auto follow = [this] {
        if (routed_ || destination() == SplashDestination::wait) return;
        // Set before navigating, so a state change set off by the navigation cannot route a second
        // time.
        routed_ = true;
        if (navigate_) navigate_(QStringLiteral("/dashboard/"));
    };
    if (!watching_) {
        watching_ = true;
        observe(state_.loadModelStatusBindable(), follow);
        observe(state_.reportsBindable(), follow);
    }
    // Covers a destination already reached before the page asked, when no further change may come.
    follow();
}

void SplashController::retry()
{
    core::startDetached(start(), QStringLiteral("the splash screen's start-up"));
}

bool SplashController::loadFailed() const
{
    return state_.loadModelStatus() == LoadModelStatus::error;
}

bool SplashController::downloading() const
{
    return state_.isDownloadingModel();
}

bool SplashController::hasActiveDownload() const
{
    return state_.activeDownload().has_value();
}

double SplashController::downloadProgress() const
{
    const auto download = state_.activeDownload();
    // 0.0 means either no download or one whose progress is not known; hasActiveDownload() tells
    // them apart.
    return download ? download->progress().value_or(0.0) : 0.0;
}

QString SplashController::errorCauseKey() const
{
    const auto failure = state_.loadModelFailure();
    if (!failure || *failure == models::LoadModelFailure::other) return {};
    // The failure's name becomes the end of the key, so a new failure value needs a translation
    // under its own name.
    return QStringLiteral("splashErrorCause_") + models::loadModelFailureName(*failure);
}

bool SplashController::settingsReset() const
{
    // Answered from the current notices, so it turns false once that notice is no longer among
    // them.
    const QList<core::AppNotice> notices = notices_.notices();
    return std::any_of(notices.begin(), notices.end(), [](const core::AppNotice& notice) {
        return notice.titleKey == application::AppController::settingsResetTitleKey;
    });
}

void SplashController::logStop() const
{
    QStringList shown{QStringLiteral("splashError")};
    if (const QString cause = errorCauseKey(); !cause.isEmpty()) shown << cause;
    if (settingsReset()) shown << application::AppController::settingsResetTitleKey;
    core::AppLogger::instance().info(QStringLiteral("Start-up stopped on the splash: ")
                                     + shown.join(QStringLiteral(", ")));
}

QString SplashController::statusKey() const
{
    // The first match wins. The keychain is tested before the load status, because the model can
    // be unready at the same time and would hide it.
    if (state_.isDownloadingModel()) return QStringLiteral("splashDownloadingModel");
    if (state_.reportStore().askingKeychain) return QStringLiteral("splashWaitingForKeychain");
    if (state_.loadModelStatus() != LoadModelStatus::ready) return QStringLiteral("splashPreloadModel");
    return QStringLiteral("splashOpeningReports");
}

} // namespace parlavox::screens
