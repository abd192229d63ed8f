/*
 * Connects the "parlavox/overlay" channel to the panel's controller, which must outlive the
 * handler because the handler captures it.
 */
#include "runner/overlay_bridge.h"

#include "engine/method_channel.h"
#include "runner/overlay_panel_controller.h"

namespace parlavox::runner::OverlayBridge {

void registerOn(engine::BinaryMessenger& messenger, OverlayPanelController& controller)
{
    messenger.setHandler(QStringLiteral("parlavox/overlay"), controller.methodHandler());
}

} // namespace parlavox::runner::OverlayBridge
