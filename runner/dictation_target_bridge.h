#pragma once

namespace parlavox::engine {
class BinaryMessenger;
}

namespace parlavox::runner {

class DictationTargetController;

// Handles "parlavox/dictation_target" with the controller.
namespace DictationTargetBridge {
void registerOn(engine::BinaryMessenger& messenger, DictationTargetController& controller);
}

} // namespace parlavox::runner
