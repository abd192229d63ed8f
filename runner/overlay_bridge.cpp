#include "runner/overlay_bridge.h"

namespace parlavox::runner::OverlayBridge {

namespace {
const QString channelName = QStringLiteral("parlavox/overlay");

void notImplemented(const engine::MethodCall&, engine::MethodResponder respond)
{
    respond(engine::ChannelReply::notImplemented());
}
} // namespace

void registerOn(engine::BinaryMessenger& messenger)
{
    messenger.setHandler(channelName, &notImplemented);
}

void setController(engine::BinaryMessenger& messenger, engine::MethodHandler handler)
{
    messenger.setHandler(channelName, handler ? std::move(handler) : engine::MethodHandler(&notImplemented));
}

} // namespace parlavox::runner::OverlayBridge
