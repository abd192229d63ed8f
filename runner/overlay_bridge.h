#pragma once

#include "engine/method_channel.h"

namespace parlavox::runner {

// "parlavox/overlay": the floating panel's controller plugs in its handler with
// setController(); until then every method answers not implemented.
namespace OverlayBridge {
void registerOn(engine::BinaryMessenger& messenger);
void setController(engine::BinaryMessenger& messenger, engine::MethodHandler handler);
} // namespace OverlayBridge

} // namespace parlavox::runner
