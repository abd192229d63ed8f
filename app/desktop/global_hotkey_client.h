#pragma once

#include "app/core/hotkey_chord.h"
#include "app/desktop/global_hotkey_status.h"
#include "app/desktop/native_channel.h"

#include <QCoroTask>

#include <functional>

namespace parlavox::desktop {

// The App's side of "parlavox/global_hotkey".
class GlobalHotkeyClient {
public:
    static inline const QString channelName = QStringLiteral("parlavox/global_hotkey");

    explicit GlobalHotkeyClient(engine::BinaryMessenger& messenger);
    virtual ~GlobalHotkeyClient() = default;

    // unregistrable without a native call when the chord is refused; otherwise the Runner's
    // status, failed when it does not answer one.
    virtual QCoro::Task<GlobalHotkeyStatus> registerGlobalHotkey(core::HotkeyChord chord);
    virtual QCoro::Task<> unregisterGlobalHotkey();
    // Runs onPressed (not awaited) for each "pressed" call of the Runner; every incoming call is
    // answered with null at once. An empty function removes the handler.
    virtual void setGlobalHotkeyHandler(std::function<void()> onPressed);

private:
    NativeChannel channel_;
};

} // namespace parlavox::desktop
