#include "app/application/entry_point.h"

#include "app/core/error.h"
#include "app/core/bootstrap_config.h"
#include "app/core/console.h"
#include "app/core/file_logging.h"
#include "app/core/package_info.h"
#include "app/core/preferences_store.h"
#include "app/core/private_folder.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/single_instance.h"
#include "app/application/startup_purge.h"
#include "app/application/user_data_wipe.h"
#include "app/application/window_bounds_service.h"

#include "engine/engine.h"

#include <QCoreApplication>
#include <QQmlError>
#include <QQuickView>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace parlavox::application {

namespace {

// How long a start waits for the application already running on the same data to answer,
// or to end when it is closing.
constexpr std::chrono::seconds kHandOverPatience{15};

void writeErrorLine(const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Ends the event loop with `status` once it runs.
void exitSoon(int status)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

// Start-up cannot go on (no ".env", no application-support folder): report it and end with
// an error rather than leave an empty window.
void failStartup(const QString& error)
{
    writeErrorLine(QStringLiteral("parlavox: start-up failed: ") + error);
    exitSoon(1);
}

// The guard of the user data folder, kept with the engine (as long as the application runs).
// None when the folder is unknown: the start-up or the wipe fails on it, and says so.
SingleInstance* userDataGuard(engine::Engine& engine)
{
    try {
        return new SingleInstance(core::applicationSupportPath(), &engine);
    } catch (const core::Error&) {
        return nullptr;
    }
}

// The user data folder is this start's alone, or the application running on it is asked to
// bring its window to the front (restored when minimised) and this start ends. True when the
// start goes on.
bool claimUserData(engine::Engine& engine, const WindowActivator& activateWindow)
{
    SingleInstance* guard = userDataGuard(engine);
    if (!guard) return true;
    QQuickView& window = engine.view();
    // Once shown, a window that is gone again means this application is ending: a later start
    // is left to wait for the data folder rather than told that a window came forward.
    auto shown = std::make_shared<bool>(false);
    QObject::connect(&window, &QWindow::visibleChanged, &window, [shown](bool visible) { *shown = *shown || visible; });
    const auto bringToFront = [&window, activateWindow, shown] {
        // Not shown yet: it comes to the front by itself once placed.
        if (!window.isVisible()) return !*shown;
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
        window.raise();
        if (activateWindow) {
            activateWindow(window);
        } else {
            window.requestActivate();
        }
        return true;
    };
    SingleInstance::Claim claim = SingleInstance::Claim::Owner;
    try {
        claim = guard->claim(bringToFront, kHandOverPatience);
    } catch (const core::Error& error) {
        writeErrorLine(QStringLiteral("parlavox: cannot make sure that no other Parlavox uses this data: ")
                       + error.message());
        return true;
    }
    switch (claim) {
    case SingleInstance::Claim::Owner: return true;
    case SingleInstance::Claim::HandedOver:
        core::printLine(QStringLiteral("Parlavox is already running: its window is brought to the front."));
        exitSoon(0);
        return false;
    case SingleInstance::Claim::Unanswered:
        failStartup(QStringLiteral("Parlavox is already running on this data and does not answer"));
        return false;
    }
    return false;
}

// The wipe may go on: no application runs on the data, and none starts until the process
// ends. Otherwise says why on standard error.
bool holdUserDataForWipe(engine::Engine& engine)
{
    SingleInstance* guard = userDataGuard(engine);
    if (!guard) return true;
    try {
        if (guard->lockAlone()) return true;
        writeErrorLine(QStringLiteral("user data wipe refused: Parlavox is running; close it first"));
    } catch (const core::Error& error) {
        writeErrorLine(QStringLiteral("user data wipe refused: cannot make sure that Parlavox is not running: ")
                       + error.message());
    }
    return false;
}

void loadRootView(QQuickView& view, const QString& source)
{
    view.setSource(QUrl(source));
    if (view.status() != QQuickView::Error) return;
    QStringList errors;
    for (const QQmlError& error : view.errors()) errors << error.toString();
    throw core::Error(("Could not load the root view: " + errors.join(QLatin1Char('\n'))).toStdString());
}

const char* const kConfigRepositoryName = "parlavox.appConfigRepository";

// Keeps the application stage's configuration repository alive with its engine.
class ConfigRepositoryHolder : public QObject {
public:
    ConfigRepositoryHolder(core::PreferencesStore& store, QObject* engine) : QObject(engine), repository(store)
    {
        setObjectName(QLatin1String(kConfigRepositoryName));
    }
    PrefsAppConfigRepository repository;
};

} // namespace

AppConfigRepository* appConfigRepository(engine::Engine& engine)
{
    auto* holder = engine.findChild<QObject*>(QLatin1String(kConfigRepositoryName), Qt::FindDirectChildrenOnly);
    return holder ? &static_cast<ConfigRepositoryHolder*>(holder)->repository : nullptr;
}

StartupChoice chooseStartupPath(const QStringList& arguments)
{
    StartupChoice choice;
    if (arguments.contains(QStringLiteral("--wipe-user-data"))) {
        choice.path = StartupChoice::Path::WipeUserData;
        choice.dryRun = arguments.contains(QStringLiteral("--dry-run"));
    } else if (arguments.contains(QStringLiteral("--parlavox-overlay"))) {
        choice.path = StartupChoice::Path::Overlay;
    }
    return choice;
}

std::optional<bool> readLoggingEnabled(core::PreferencesStore& store)
{
    return store.readBoolPreference(QStringLiteral("logging_enabled"));
}

void runOverlayApp(engine::Engine& engine)
{
    // The screens' module holds the overlay's root (the main engine never loads it).
    loadRootView(engine.view(), QStringLiteral("qrc:/qt/qml/Parlavox/Screens/OverlayAppRoot.qml"));
}

QCoro::Task<> runAppStage(engine::Engine& engine, core::PreferencesStore& store, RootViewStarter startRootView)
{
    // 1. The configuration repository over `store`; the window placement below reads the
    //    stored bounds through it and the modules bind it.
    AppConfigRepository& configRepository = (new ConfigRepositoryHolder(store, &engine))->repository;

    // 2. The main window, placed where it was left, shown and focused.
    auto placing = setUpMainWindow(engine.view(), configRepository);
    co_await std::move(placing);

    // 3 to 6. Translations, the start-up values, the modules and the root view.
    if (!startRootView) throw std::logic_error("no root view to start");
    auto starting = startRootView(engine, store, configRepository);
    co_await std::move(starting);
}

QCoro::Task<> main(engine::Engine& engine, RootViewStarter startRootView, WindowActivator activateWindow)
{
    // Qt's bindings are ready once the application object exists: nothing to initialise.
    const StartupChoice choice = chooseStartupPath(engine.entryArguments());
    if (choice.path == StartupChoice::Path::WipeUserData) {
        if (!holdUserDataForWipe(engine)) {
            std::fflush(stdout);
            std::_Exit(1);
        }
        auto wiping = wipeUserData(choice.dryRun);
        co_await std::move(wiping);
        // The wipe is the whole life of its process: no window, no other step.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }
    if (choice.path == StartupChoice::Path::Overlay) {
        try {
            runOverlayApp(engine);
        } catch (...) {
            core::reportUncaughtException(std::current_exception());
        }
        co_return;
    }

    // Before anything reads or writes the user's data, the settings included.
    if (!claimUserData(engine, activateWindow)) co_return;

    // The move out of a former sandbox container is a macOS matter: a Linux build never ran in
    // a container, so there is nothing to migrate.

    try {
        core::BootstrapConfig::loadConfig();
    } catch (const std::exception& error) {
        failStartup(QString::fromUtf8(error.what()));
        co_return;
    }

    // The store lives as long as the engine that runs the application.
    auto* store = new core::PreferencesStore;
    QObject::connect(&engine, &QObject::destroyed, [store] { delete store; });

    purgeDataAtStartup(*store);
    const bool enabled = readLoggingEnabled(*store).value_or(false);
    core::printLine(QStringLiteral("Logging enabled: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));

    if (enabled) {
        QString failure;
        try {
            // Bound first: GCC destroys temporaries of a co_await expression twice.
            QCoro::Task<> running = core::runWithFileLogging(
                *store,
                [&engine, startRootView](core::PreferencesStore& s) { return runAppStage(engine, s, startRootView); });
            co_await running;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty()) failStartup(failure);
        co_return;
    }
    try {
        QCoro::Task<> running = runAppStage(engine, *store, startRootView);
        co_await running;
    } catch (...) {
        core::reportUncaughtException(std::current_exception());
    }
}

} // namespace parlavox::application
