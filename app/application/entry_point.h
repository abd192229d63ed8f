#pragma once

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

class QWindow;

namespace parlavox::engine {
class Engine;
}

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::application {

class AppConfigRepository;

// The path a start takes, decided from the entry-point arguments (whole arguments, anywhere
// in the list). "--wipe-user-data" wins over "--parlavox-overlay"; "--dry-run" only matters
// with "--wipe-user-data".
struct StartupChoice {
    enum class Path { WipeUserData, Overlay, Application };
    Path path = Path::Application;
    bool dryRun = false;
};
StartupChoice chooseStartupPath(const QStringList& arguments);

// Builds the dependency modules and shows the root view in the engine's window, once the
// window is placed and the configuration repository exists (the screens provide it).
using RootViewStarter =
    std::function<QCoro::Task<>(engine::Engine& engine, core::PreferencesStore& store, AppConfigRepository& config)>;

// Activates the main window when a later start hands over to this one (the platform's way of
// bringing a window to the front from another process); QWindow::requestActivate when none.
using WindowActivator = std::function<void(QWindow& window)>;

// The App's one entry point, started by the Runner once per engine. Completes when the
// chosen path has been started; it does not wait for the application to end. The user-data
// wipe ends the process with status 0 when its report is written, with status 1 untouched when
// an application runs on the same data. A start while another application runs on the same
// user data folder has that one's window brought to the front and ends with status 0, having
// touched none of the data (settings, database, audio, log).
QCoro::Task<> main(engine::Engine& engine, RootViewStarter startRootView, WindowActivator activateWindow = {});

// The overlay panel's engine: only its root view, none of the other start-up steps.
void runOverlayApp(engine::Engine& engine);

// The application stage of the main engine: configuration, main window, translations,
// modules and the root view, in this order.
QCoro::Task<> runAppStage(engine::Engine& engine, core::PreferencesStore& store, RootViewStarter startRootView);

// The configuration repository that the application stage created over its preferences
// store, kept as long as the engine; nothing before that step (and in the overlay engine).
AppConfigRepository* appConfigRepository(engine::Engine& engine);

// The "logging_enabled" preference, or nothing when it was never written.
std::optional<bool> readLoggingEnabled(core::PreferencesStore& store);

} // namespace parlavox::application
