#include "runner/runner_services.h"

#include "runner/audio_decode_bridge.h"
#include "runner/dictation_target_bridge.h"
#include "runner/global_hotkey_bridge.h"
#include "runner/overlay_bridge.h"
#include "runner/rich_clipboard_bridge.h"

namespace parlavox::runner {

RunnerServices::RunnerServices()
    : display_(X11Display::open()), dictationTarget_(std::make_unique<DictationTargetController>(display_.get())),
      globalHotkey_(std::make_unique<GlobalHotkeyController>(display_.get()))
{}

RunnerServices::~RunnerServices()
{
    // The services use the display: they go first.
    globalHotkey_.reset();
    dictationTarget_.reset();
}

void RunnerServices::registerChannels(engine::BinaryMessenger& messenger)
{
    OverlayBridge::registerOn(messenger);
    DictationTargetBridge::registerOn(messenger, *dictationTarget_);
    GlobalHotkeyBridge::registerOn(messenger, *globalHotkey_);
    AudioDecodeBridge::registerOn(messenger);
    RichClipboardBridge::registerOn(messenger, richClipboard_);
}

void RunnerServices::shutDown()
{
    // The overlay panel is hidden here once it exists.
    globalHotkey_->unregisterChord();
}

} // namespace parlavox::runner
