#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QQuickView;

namespace parlavox::engine {
class Engine;
}

namespace parlavox::runner {

// The floating mini-recorder panel: a frameless, always-on-top tool window that never takes
// the focus, whose whole content is a second engine running the App with the single argument
// "--parlavox-overlay". Created on the first "show", kept hidden between shows, until
// dispose(). Positions are top-left corners in points from the top left of the primary screen.
// The panel is as high as asked, or as its content's implicit height when that is more (a long
// message): it then grows upwards, its bottom edge where it was, and its position stays that of
// the panel at the asked size.
class OverlayPanelController {
public:
    static constexpr QSize defaultSize{400, 92};
    // Between the panel and the work area's edges when no position is given.
    static constexpr int margin = 24;

    // Runs the App's entry point on the panel's engine (by default the App's own main).
    using EntryPoint = std::function<QCoro::Task<>(engine::Engine&)>;

    explicit OverlayPanelController(EntryPoint entryPoint = {});
    ~OverlayPanelController();

    // "parlavox/overlay": show, hide, getPosition, startDrag, destroy.
    engine::MethodHandler methodHandler();

    // Creates the engine and its window once; true.
    bool ensureCreated();
    // Without both sizes the default size; without both coordinates the bottom-right corner of
    // the work area. The panel is clamped into a work area and raised without taking the focus.
    void show(std::optional<QSizeF> size, std::optional<QPointF> position);
    void hide();
    std::optional<QPointF> position() const;
    // Lets the window manager move the panel with the mouse button held on it.
    void startDrag();
    // Hides the panel and shuts its engine down; a later show starts a new one.
    void dispose();

    engine::Engine* engine() const { return engine_.get(); }
    QQuickView* panel() const;

    // The origin (Qt's global coordinates) clamped into the work area of the screen that holds
    // it (else the primary screen); none gives the bottom-right corner with the margin.
    static QPoint clamp(std::optional<QPoint> origin, QSize size);

private:
    // Follows the content's implicit height once the engine has its root item.
    void followContent();
    int contentHeight() const;
    // Frames the panel at its asked size from its position, grown to its content.
    void place();

    EntryPoint entryPoint_;
    std::unique_ptr<engine::Engine> engine_;
    std::optional<QCoro::Task<>> started_;
    // Where the last show put the panel, until the user drags it: a window's position follows
    // a move only when the server has made it and Qt has read the server's events, which may
    // still report earlier moves.
    std::optional<QPoint> placedAt_;
    QPointer<QQuickItem> followed_;
    QSize askedSize_ = defaultSize;
    // How much higher than asked the panel is now.
    int grownBy_ = 0;
};

} // namespace parlavox::runner
