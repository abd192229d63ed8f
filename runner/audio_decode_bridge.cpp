/*
 * Keeps a handler on the decode channel from registration on, first a placeholder and later the
 * decoder's.
 */
#include "runner/audio_decode_bridge.h"

namespace parlavox::runner::AudioDecodeBridge {

namespace {
const QString channelName = QStringLiteral("parlavox/audio_decode");

void notImplemented(const engine::MethodCall&, engine::MethodResponder respond)
{
    respond(engine::ChannelReply::notImplemented());
}
} // namespace

void registerOn(engine::BinaryMessenger& messenger)
{
    messenger.setHandler(channelName, &notImplemented);
}

void setDecoder(engine::BinaryMessenger& messenger, engine::MethodHandler handler)
{
    // Passing an empty handler straight on would clear the channel, and callers would get a
    // missing-handler reply instead of not implemented.
    messenger.setHandler(channelName, handler ? std::move(handler) : engine::MethodHandler(&notImplemented));
}

} // namespace parlavox::runner::AudioDecodeBridge
