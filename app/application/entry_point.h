#pragma once

#include <QCoroTask>
#include <QStringList>

#include <optional>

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

// Exit status of "--wipe-user-data" while the wipe is not part of the build.
inline constexpr int kWipeUnavailableExitStatus = 1;

// The App's one entry point, started by the Runner once per engine. Completes when the
// chosen path has been started; it does not wait for the application to end.
QCoro::Task<> main(engine::Engine& engine);

// The overlay panel's engine: only its root view, none of the other start-up steps.
void runOverlayApp(engine::Engine& engine);

// The application stage of the main engine: configuration, main window, translations,
// modules and the root view, in this order.
QCoro::Task<> runAppStage(engine::Engine& engine, core::PreferencesStore& store);

// The configuration repository that the application stage created over its preferences
// store, kept as long as the engine; nothing before that step (and in the overlay engine).
AppConfigRepository* appConfigRepository(engine::Engine& engine);

// The "logging_enabled" preference, or nothing when it was never written.
std::optional<bool> readLoggingEnabled(core::PreferencesStore& store);

} // namespace parlavox::application
