/*
 * Opens the dialogs that come up over a page after start-up: the setup wizard when setup is not
 * completed, then the offer of a newer version. watchForUpdateOffer() drives both and awaits the
 * wizard before it starts to follow the update state. Each dialog is opened from a cached QML
 * component, and its answer is awaited through the route's finished signal. Pages and routes are
 * held as QPointers because they can go while a coroutine is suspended, and three flags keep
 * repeated calls from asking again.
 */
#include "update_offer.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/audio/microphone_test_controller.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/core/preferences_store.h"
#include "app/kit/px_dialogs.h"
#include "root_module.h"
#include "setup_wizard_controller.h"
#include "setup_wizard_host.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>

namespace parlavox::screens {

using application::AppState;

namespace {

// The value a dialog closed with; none when it was dismissed or could not open.
QCoro::Task<std::optional<QVariant>> waitForRoute(QPointer<kit::PxDialogRoute> route)
{
    if (!route) co_return std::nullopt;
    // Shared by the slot and this coroutine, so the value does not depend on which of them ends
    // first.
    auto outcome = std::make_shared<std::optional<QVariant>>();
    QObject::connect(route.data(), &kit::PxDialogRoute::finished, route.data(),
                     [outcome](bool answered, const QVariant& value) {
                         // An answer with an empty value still counts as an answer; only a
                         // dismissal leaves the outcome unset.
                         if (answered) *outcome = value;
                     });
    // The slot above was connected before the awaiter's own, and slots run in connection order, so
    // the outcome is filled when this resumes. A route that is already closed is not awaited, as
    // its signal has passed: its stored result is used.
    if (route->isOpen()) {
        auto finished = qCoro(route.data(), &kit::PxDialogRoute::finished);
        co_await std::move(finished);
    } else if (route->result()) {
        *outcome = route->result();
    }
    co_return *outcome;
}

} // namespace

UpdateOffer::UpdateOffer(RootModule& modules, QQmlEngine& engine, OpenUrl openUrl, QObject* parent)
    : QObject(parent), modules_(modules), engine_(engine), openUrl_(std::move(openUrl))
{
    if (!openUrl_) openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

UpdateOffer::~UpdateOffer()
{
    dispose();
}

QQmlComponent* UpdateOffer::component(const QString& fileName)
{
    const QString name = QStringLiteral("component:") + fileName;
    // Each file is compiled once and found again by its object name, such as
    // "component:SetupWizard.qml".
    if (auto* existing = findChild<QQmlComponent*>(name, Qt::FindDirectChildrenOnly)) return existing;
    auto* built = new QQmlComponent(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/") + fileName),
                                    QQmlComponent::PreferSynchronous, this);
    built->setObjectName(name);
    return built;
}

QCoro::Task<> UpdateOffer::watchForUpdateOffer(QPointer<QQuickItem> page)
{
    auto prompting = promptSetupOnce(page);
    co_await core::whileAlive(this, prompting);
    // Tested after the wait, because the page can close while the wizard is open and another call
    // can have begun watching meanwhile.
    if (!page || watching_) co_return;
    watching_ = true;
    AppState& state = modules_.get<AppState>();
    // One shot: when an update is or becomes announceable.
    auto fire = [this, page, &state] {
        // The observed value can change several times; the flag stops a second offer, and a closed
        // page reads as null here.
        if (!state.hasUpdateToAnnounce() || updateOffered_ || !page) return;
        core::startDetached(offerAvailableUpdate(page), QStringLiteral("the update offer"));
    };
    observe(state.hasUpdateToAnnounceBindable(), fire);
    // For an update that was already known before the watching began.
    fire();
}

QCoro::Task<> UpdateOffer::promptSetupOnce(QPointer<QQuickItem> page)
{
    if (setupPrompted_) co_return;
    // Set before anything is awaited, so a second call returns at once even while the wizard is
    // open.
    setupPrompted_ = true;
    if (modules_.get<AppState>().hasCompletedSetup()) co_return;
    core::AppLogger::instance().info(QStringLiteral("Setup not completed yet: opening the setup wizard."));
    auto showing = showSetupWizard(page);
    co_await std::move(showing);
}

QCoro::Task<> UpdateOffer::showSetupWizard(QPointer<QQuickItem> page)
{
    if (!page) co_return;
    auto* wizard = new SetupWizardController(modules_.get<AppState>(), modules_.get<application::AppController>(),
                                             modules_.get<audio::MicrophoneTestController>(),
                                             modules_.get<core::PreferencesStore>(), engine_);
    SetupWizardHost::forEngine(&engine_)->setWizard(wizard);
    QPointer<kit::PxDialogRoute> route = kit::PxDialogs::openDialog(component(QStringLiteral("SetupWizard.qml")),
                                                                    page.data(), kit::PxDialogs::kDefaultBarrierLabel,
                                                                    /*dismissible=*/false);
    if (!route) {
        // No route took the wizard over, so it is deleted here, and the host's QPointer then reads
        // null.
        delete wizard;
        co_return;
    }
    // From here on the wizard is deleted together with its dialog's route.
    wizard->setParent(route.data());
    auto waiting = waitForRoute(route);
    co_await core::whileAlive(this, waiting);
    // A microphone test still running stops with the wizard.
    auto stopping = modules_.get<audio::MicrophoneTestController>().stopTest();
    co_await std::move(stopping);
}

QCoro::Task<> UpdateOffer::offerAvailableUpdate(QPointer<QQuickItem> page)
{
    if (updateOffered_) co_return;
    AppState& state = modules_.get<AppState>();
    // A copy, since it is used after the waits below, when the state may hold something else.
    const std::optional<core::AvailableUpdate> update = state.availableUpdate();
    if (!update || !state.hasUpdateToAnnounce()) co_return;
    // Set only when there is an update to show, so an earlier call without one does not use up the
    // offer, and before the first wait, so a second call cannot open another dialog.
    updateOffered_ = true;
    core::AppLogger::instance().info(QStringLiteral("Version ") + update->latestVersion + QStringLiteral(" publiée, ")
                                     + update->installedVersion
                                     + QStringLiteral(" installée : proposition de mise à jour."));
    auto asking = showUpdateDialog(page, *update);
    const UpdateDialogChoice choice = co_await core::whileAlive(this, asking);
    if (choice.skip) {
        // What is stored is the version itself, not a flag, so the choice is tied to this version.
        auto skipping = modules_.get<application::AppController>().setConfigField(
            &application::AppConfig::skippedUpdateVersion, update->latestVersion);
        co_await core::whileAlive(this, skipping);
    }
    // Independent of skip: when both are chosen, the skipped version is stored first and the page
    // opens afterwards.
    if (choice.download) openDownloadPage(update->downloadUri);
}

QCoro::Task<UpdateDialogChoice> UpdateOffer::showUpdateDialog(QPointer<QQuickItem> page, core::AvailableUpdate update)
{
    if (!page) co_return UpdateDialogChoice{};
    QPointer<kit::PxDialogRoute> route = kit::PxDialogs::openDialog(
        component(QStringLiteral("UpdateAvailableDialog.qml")), page.data());
    if (!route) co_return UpdateDialogChoice{};
    // The properties are set by name on the dialog's content item, so these names have to match
    // the QML file. Without a popup or content item the dialog stays open without them.
    if (auto* content = route->popup() ? route->popup()->property("contentItem").value<QQuickItem*>() : nullptr) {
        content->setProperty("installedVersion", update.installedVersion);
        content->setProperty("latestVersion", update.latestVersion);
    }
    auto waiting = waitForRoute(route);
    const std::optional<QVariant> result = co_await std::move(waiting);
    if (!result) co_return UpdateDialogChoice{};
    // A missing key reads as false: an answer holding only download = true gives download without
    // skip.
    const QVariantMap map = result->toMap();
    co_return UpdateDialogChoice{map.value(QStringLiteral("download")).toBool(),
                                 map.value(QStringLiteral("skip")).toBool()};
}

void UpdateOffer::openDownloadPage(const QUrl& address)
{
    openUrl_(address);
}

} // namespace parlavox::screens
