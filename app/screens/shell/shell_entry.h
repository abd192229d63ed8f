#pragma once

#include <QCoroTask>

namespace parlavox::application {
class AppConfigRepository;
}
namespace parlavox::core {
class PreferencesStore;
}
namespace parlavox::engine {
class Engine;
}

namespace parlavox::screens {

class AppRoot;
class RootModule;

// The end of the application stage: the interface locale, the root module over the start-up
// values, and the root view in the engine's window, which opens on the splash route.
QCoro::Task<> startAppRoot(engine::Engine& engine, core::PreferencesStore& store,
                           application::AppConfigRepository& config);

// What startAppRoot built for the engine (nothing before it ran).
RootModule* rootModule(engine::Engine& engine);
AppRoot* appRoot(engine::Engine& engine);

} // namespace parlavox::screens
