#pragma once

#include "app/desktop/native_channel.h"

#include <QCoroTask>

#include <optional>

namespace parlavox::desktop {

// The panel's top-left corner, in points from the top left of the primary screen.
struct OverlayPanelPosition {
    double x = 0;
    double y = 0;
    bool operator==(const OverlayPanelPosition&) const = default;
};

// The App's side of "parlavox/overlay": placement of the floating mini-recorder panel.
class OverlayClient {
public:
    static inline const QString channelName = QStringLiteral("parlavox/overlay");
    static constexpr double panelWidth = 400.0;
    static constexpr double panelHeight = 92.0;

    explicit OverlayClient(engine::BinaryMessenger& messenger);
    virtual ~OverlayClient() = default;

    virtual QCoro::Task<> showOverlayPanel(std::optional<OverlayPanelPosition> position);
    virtual QCoro::Task<> hideOverlayPanel();
    // Both "x" and "y" must be numbers, else none.
    virtual QCoro::Task<std::optional<OverlayPanelPosition>> getOverlayPanelPosition();
    virtual QCoro::Task<> startOverlayPanelDrag();

private:
    NativeChannel channel_;
};

} // namespace parlavox::desktop
