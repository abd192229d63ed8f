#pragma once

#include <QCoroTask>

namespace parlavox::engine {
class Engine;
}

namespace parlavox::core {

// The App's one entry point, started by the Runner once per engine. Completes when the
// chosen path has been started; it does not wait for the application to end.
QCoro::Task<> main(engine::Engine& engine);

} // namespace parlavox::core
