#pragma once

namespace parlavox::engine {
class BinaryMessenger;
}

namespace parlavox::runner {

class GlobalHotkeyController;

// Handles "parlavox/global_hotkey" and sends the App "pressed" for each press of the chord.
namespace GlobalHotkeyBridge {
void registerOn(engine::BinaryMessenger& messenger, GlobalHotkeyController& controller);
}

} // namespace parlavox::runner
