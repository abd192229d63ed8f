#pragma once

namespace parlavox::kit {

// The translations and the Geist faces are assets of the bottom library; this makes sure
// they are loaded wherever the kit is.
void ensureKitAssets();

} // namespace parlavox::kit
