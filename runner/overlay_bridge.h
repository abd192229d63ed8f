#pragma once

namespace parlavox::engine {
class BinaryMessenger;
}

namespace parlavox::runner {

class OverlayPanelController;

// Handles "parlavox/overlay" with the floating panel's controller.
namespace OverlayBridge {
void registerOn(engine::BinaryMessenger& messenger, OverlayPanelController& controller);
} // namespace OverlayBridge

} // namespace parlavox::runner
