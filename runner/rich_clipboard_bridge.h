/*
 * Declares the one function that connects a messenger's copy calls to a clipboard writer.
 */
#pragma once

namespace parlavox::engine {
class BinaryMessenger;
}

namespace parlavox::runner {

class RichClipboardWriter;

// Handles "parlavox/rich_clipboard".
namespace RichClipboardBridge {
void registerOn(engine::BinaryMessenger& messenger, RichClipboardWriter& writer);
}

} // namespace parlavox::runner
