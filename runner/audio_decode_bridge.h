#pragma once

#include "engine/method_channel.h"

namespace parlavox::runner {

// "parlavox/audio_decode": the decoder plugs in its handler with setDecoder(); until then
// every method answers not implemented, which the App reads as "decoding unavailable".
namespace AudioDecodeBridge {
void registerOn(engine::BinaryMessenger& messenger);
// Replaces the channel's handler with the decoder's; an empty handler puts the placeholder back.
void setDecoder(engine::BinaryMessenger& messenger, engine::MethodHandler handler);
} // namespace AudioDecodeBridge

} // namespace parlavox::runner
