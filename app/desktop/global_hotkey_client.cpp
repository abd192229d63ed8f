/*
 * Registers and removes the global chord through the Runner and forwards its key presses to one
 * handler. A chord is checked against the key table first, then sent with the key codes of all
 * three platforms, so the App need not know which one the Runner uses.
 */
#include "app/desktop/global_hotkey_client.h"

#include "app/desktop/hotkey_key.h"

namespace parlavox::desktop {

GlobalHotkeyClient::GlobalHotkeyClient(engine::BinaryMessenger& messenger)
    : channel_(messenger, channelName, QStringLiteral("Global hotkey"))
{}

QCoro::Task<GlobalHotkeyStatus> GlobalHotkeyClient::registerGlobalHotkey(core::HotkeyChord chord)
{
    if (!isHotkeyChordSupported(chord)) co_return GlobalHotkeyStatus::unregistrable;
    // The check above has already found this key id, so the optional holds a value.
    const HotkeyKey key = *findHotkeyKey(chord.keyId);
    const QVariantMap arguments{
        {QStringLiteral("windowsVk"), qint64(key.windowsVk)},
        {QStringLiteral("macKeyCode"), qint64(key.macKeyCode)},
        {QStringLiteral("x11Keysym"), qint64(key.x11Keysym)},
        {QStringLiteral("control"), chord.control},
        {QStringLiteral("alt"), chord.alt},
        {QStringLiteral("shift"), chord.shift},
        {QStringLiteral("meta"), chord.meta},
    };
    auto call = channel_.invoke(QStringLiteral("register"), arguments);
    const auto reply = co_await call;
    if (!reply || reply->typeId() != QMetaType::QVariantMap) co_return GlobalHotkeyStatus::failed;
    // A map without a known status name reads failed.
    co_return parseGlobalHotkeyStatus(optionalText(reply->toMap(), QStringLiteral("status")).value_or(QString()));
}

QCoro::Task<> GlobalHotkeyClient::unregisterGlobalHotkey()
{
    auto call = channel_.invoke(QStringLiteral("unregister"));
    co_await call;
}

void GlobalHotkeyClient::setGlobalHotkeyHandler(std::function<void()> onPressed)
{
    // An empty function wrapped in the lambda below would look like a valid handler and throw
    // std::bad_function_call on the first press.
    if (!onPressed) {
        channel_.channel().setAppCallHandler({});
        return;
    }
    channel_.channel().setAppCallHandler(
        [onPressed = std::move(onPressed)](const engine::MethodCall& call, engine::MethodResponder respond) {
            // Answered before onPressed runs, so the Runner does not wait for the work a press
            // starts.
            respond(engine::ChannelReply::value());
            if (call.method == QLatin1String("pressed")) onPressed();
        });
}

} // namespace parlavox::desktop
