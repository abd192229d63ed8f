#pragma once

#include "runner/dictation_target_controller.h"
#include "runner/global_hotkey_controller.h"
#include "runner/overlay_panel_controller.h"
#include "runner/rich_clipboard_writer.h"
#include "runner/x11_display.h"

#include <memory>

class QWindow;

namespace parlavox::engine {
class BinaryMessenger;
}

namespace parlavox::runner {

// The Runner's native services, created once for the process. Without an X server (a
// Wayland session) they answer "unsupported" through the same channels.
class RunnerServices {
public:
    RunnerServices();
    ~RunnerServices();

    X11Display* display() const { return display_.get(); }
    DictationTargetController& dictationTarget() { return *dictationTarget_; }
    GlobalHotkeyController& globalHotkey() { return *globalHotkey_; }
    RichClipboardWriter& richClipboard() { return richClipboard_; }
    OverlayPanelController& overlayPanel() { return overlayPanel_; }

    // Registers the five channels on the main engine's messenger, in this order: overlay,
    // dictation target, global hot key, audio decoding, rich clipboard.
    void registerChannels(engine::BinaryMessenger& messenger);
    // At termination: the overlay panel is hidden and the hot key released.
    void shutDown();
    // Asks the window manager to activate one of our windows, as a pager would
    // (_NET_ACTIVE_WINDOW): a request from the application alone may be refused as stealing the
    // focus. Without an X server, Qt asks the platform.
    void activateWindow(QWindow& window) const;

private:
    std::unique_ptr<X11Display> display_;
    std::unique_ptr<DictationTargetController> dictationTarget_;
    std::unique_ptr<GlobalHotkeyController> globalHotkey_;
    RichClipboardWriter richClipboard_;
    OverlayPanelController overlayPanel_;
};

} // namespace parlavox::runner
