/*
 * Owns the native services and the X connection two of them share, and ties them to the engine's
 * channels. The connection has to be opened before its users and closed after them, which the
 * member order and the destructor both ensure.
 */
#include "runner/runner_services.h"

#include "runner/audio_decode_bridge.h"
#include "runner/dictation_target_bridge.h"
#include "runner/global_hotkey_bridge.h"
#include "runner/overlay_bridge.h"
#include "runner/rich_clipboard_bridge.h"

#include <QWindow>

namespace parlavox::runner {

// Members are built in the order of their declaration, so display_ is set when its raw pointer,
// null without an X server, goes to the two controllers.
RunnerServices::RunnerServices()
    : display_(X11Display::open()), dictationTarget_(std::make_unique<DictationTargetController>(display_.get())),
      globalHotkey_(std::make_unique<GlobalHotkeyController>(display_.get()))
{}

RunnerServices::~RunnerServices()
{
    // The services use the display: they go first. The panel's engine goes before the
    // application object.
    overlayPanel_.dispose();
    globalHotkey_.reset();
    dictationTarget_.reset();
}

void RunnerServices::registerChannels(engine::BinaryMessenger& messenger)
{
    OverlayBridge::registerOn(messenger, overlayPanel_);
    DictationTargetBridge::registerOn(messenger, *dictationTarget_);
    GlobalHotkeyBridge::registerOn(messenger, *globalHotkey_);
    AudioDecodeBridge::registerOn(messenger);
    RichClipboardBridge::registerOn(messenger, richClipboard_);
}

// Only stops what the user can notice; the objects live on until the destructor, so handlers that
// refer to them still find them.
void RunnerServices::shutDown()
{
    overlayPanel_.hide();
    globalHotkey_->unregisterChord();
}

void RunnerServices::activateWindow(QWindow& window) const
{
    if (display_) {
        display_->requestActivation(window.winId());
    } else {
        window.requestActivate();
    }
}

} // namespace parlavox::runner
