#include "runner/global_hotkey_bridge.h"

#include "engine/method_channel.h"
#include "runner/channel_arguments.h"
#include "runner/global_hotkey_controller.h"

namespace parlavox::runner::GlobalHotkeyBridge {

namespace {
const QString channelName = QStringLiteral("parlavox/global_hotkey");
}

void registerOn(engine::BinaryMessenger& messenger, GlobalHotkeyController& controller)
{
    messenger.setHandler(channelName, [&controller](const engine::MethodCall& call, engine::MethodResponder respond) {
        using engine::ChannelReply;
        const ChannelArguments arguments(call.arguments);
        if (call.method == QLatin1String("register")) {
            // The X keysym of the key; the Windows and macOS codes the App also sends are not used here.
            const qint64 keysym = arguments.integer(QStringLiteral("x11Keysym")).value_or(0);
            GlobalHotkeyController::Modifiers modifiers{
                arguments.flag(QStringLiteral("control")), arguments.flag(QStringLiteral("alt")),
                arguments.flag(QStringLiteral("shift")), arguments.flag(QStringLiteral("meta"))};
            // Keysyms are 29-bit values; anything else names no key.
            const XKeySym key = keysym >= 0 && keysym <= 0x1fffffff ? static_cast<XKeySym>(keysym) : 0;
            const QString status = controller.registerChord(key, modifiers);
            respond(ChannelReply::value(QVariantMap{{QStringLiteral("status"), status}}));
        } else if (call.method == QLatin1String("unregister")) {
            controller.unregisterChord();
            respond(ChannelReply::value());
        } else {
            respond(ChannelReply::notImplemented());
        }
    });
    // The press reaches the App through the event loop, after the key event has been handled.
    controller.onPressed = [&messenger] {
        messenger.sendToApp(channelName, engine::MethodCall{QStringLiteral("pressed"), QVariant()}, nullptr);
    };
}

} // namespace parlavox::runner::GlobalHotkeyBridge
