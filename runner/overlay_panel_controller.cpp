/*
 * Runs the floating panel as a window with its own engine and answers the overlay channel's calls.
 * show() creates the engine on first use, fixes the position at the asked size and lets place()
 * grow the window upwards to its content; a change of the content's height calls place() again
 * while the panel is visible. placedAt_ holds the position from show() until startDrag(), after
 * which it is worked out from the window itself and grownBy_. dispose() ends the engine, and the
 * next show starts another.
 */
#include "runner/overlay_panel_controller.h"

#include "app/application/entry_point.h"
#include "engine/engine.h"
#include "runner/channel_arguments.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace parlavox::runner {

namespace {
const QString overlayArgument = QStringLiteral("--parlavox-overlay");

// Where the App's coordinates start: the primary screen's top-left corner.
QPoint appOrigin()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().topLeft() : QPoint();
}
} // namespace

OverlayPanelController::OverlayPanelController(EntryPoint entryPoint)
    : entryPoint_(entryPoint ? std::move(entryPoint)
                             // The overlay's engine runs only its own root view: no main-window root.
                             : EntryPoint([](engine::Engine& engine) { return application::main(engine, {}); }))
{}

OverlayPanelController::~OverlayPanelController()
{
    dispose();
}

QQuickView* OverlayPanelController::panel() const
{
    return engine_ ? &engine_->view() : nullptr;
}

bool OverlayPanelController::ensureCreated()
{
    if (engine_) return true;
    engine_ = std::make_unique<engine::Engine>(QStringList{overlayArgument});
    QQuickView& view = engine_->view();
    // A tool window above the others that the window manager never gives the focus to, even
    // when it is shown or clicked.
    view.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    view.setProperty("_q_showWithoutActivating", true);
    view.setTitle(QString());
    view.setColor(Qt::transparent);
    view.resize(defaultSize);
    // Connected before the entry point runs, so that a root item loaded later is noticed; the
    // direct call below covers one that is already there.
    QObject::connect(&view, &QQuickView::statusChanged, &view, [this] { followContent(); });
    started_.emplace(entryPoint_(*engine_));
    followContent();
    return true;
}

void OverlayPanelController::followContent()
{
    QQuickItem* content = engine_ ? engine_->view().rootObject() : nullptr;
    // Repeated calls must not connect the same item twice, or one height change would place the
    // panel several times.
    if (!content || content == followed_) return;
    followed_ = content;
    QObject::connect(content, &QQuickItem::implicitHeightChanged, &engine_->view(), [this] {
        if (engine_ && engine_->view().isVisible()) place();
    });
}

int OverlayPanelController::contentHeight() const
{
    const QQuickItem* content = engine_ ? engine_->view().rootObject() : nullptr;
    // Without a root item the height is 0, and place() keeps the asked one.
    return content ? int(std::ceil(content->implicitHeight())) : 0;
}

void OverlayPanelController::place()
{
    QQuickView& view = engine_->view();
    // Where the panel at its asked size has its top-left corner.
    const QPoint base = placedAt_.value_or(view.position() + QPoint(0, grownBy_));
    const QSize size(askedSize_.width(), std::max(askedSize_.height(), contentHeight()));
    // Must come after base is computed, which needs the old growth. Example: a panel asked 92 high
    // at y 900 with content 140 high grows by 48, so its top goes to 852 and its bottom stays at
    // 992, if the work area allows it.
    grownBy_ = size.height() - askedSize_.height();
    view.setGeometry(QRect(clamp(base - QPoint(0, grownBy_), size), size));
}

QPoint OverlayPanelController::clamp(std::optional<QPoint> origin, QSize size)
{
    const QScreen* screen = nullptr;
    if (origin) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // The screen is found by its full geometry, so an origin under a desktop bar still picks
        // that screen; the clamping below uses the work area.
        const auto holder = std::find_if(screens.cbegin(), screens.cend(),
                                         [&](const QScreen* s) { return s->geometry().contains(*origin); });
        if (holder != screens.cend()) screen = *holder;
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().constFirst();
    if (!screen) return origin.value_or(QPoint());

    const QRect area = screen->availableGeometry();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // In a work area of 1920 by 1040 at 0,0, a panel of 400 by 92 goes to 1496,924.
    if (!origin) return {right - size.width() - margin, bottom - size.height() - margin};
    // Too wide: starts left of the area; too tall: the top edge stays in it.
    const int x = std::min(right - size.width(), std::max(origin->x(), area.x()));
    const int y = std::max(area.y(), std::min(origin->y(), bottom - size.height()));
    return {x, y};
}

void OverlayPanelController::show(std::optional<QSizeF> size, std::optional<QPointF> position)
{
    ensureCreated();
    askedSize_ = size ? size->toSize() : defaultSize;
    std::optional<QPoint> origin;
    // The App counts from the primary screen's corner, Qt from its global origin; position() takes
    // the same offset off again.
    if (position) origin = position->toPoint() + appOrigin();
    // Qt's idea of the window's position lags the server's and may still replay earlier
    // moves, so the panel is where this show put it until the user drags it.
    placedAt_ = clamp(origin, askedSize_);
    // Comes before view.show(), so that a hidden panel does not first appear at its old place.
    place();
    QQuickView& view = engine_->view();
    view.show();
    view.raise();
}

void OverlayPanelController::hide()
{
    if (engine_) engine_->view().hide();
}

// Gives the corner of the panel at its asked size: a window dragged to y 852 while grown by 48
// counts as 900, before the screen offset is taken off. A hidden panel still has a position;
// without an engine there is none.
std::optional<QPointF> OverlayPanelController::position() const
{
    if (!engine_) return std::nullopt;
    return QPointF(placedAt_.value_or(engine_->view().position() + QPoint(0, grownBy_)) - appOrigin());
}

void OverlayPanelController::startDrag()
{
    if (!engine_ || !engine_->view().isVisible()) return;
    // The user moves the panel from here: its position follows the window again.
    placedAt_.reset();
    engine_->view().startSystemMove();
}

void OverlayPanelController::dispose()
{
    if (!engine_) return;
    engine_->view().hide();
    // reset() clears the pointer before it destroys the engine, so a signal from the closing view
    // finds engine_ null and its handler does nothing.
    engine_.reset();
    started_.reset();
    placedAt_.reset();
    grownBy_ = 0;
}

engine::MethodHandler OverlayPanelController::methodHandler()
{
    return [this](const engine::MethodCall& call, engine::MethodResponder respond) {
        using engine::ChannelReply;
        const ChannelArguments arguments(call.arguments);
        const QString& method = call.method;
        if (method == QLatin1String("show")) {
            const auto width = arguments.number(QStringLiteral("width"));
            const auto height = arguments.number(QStringLiteral("height"));
            const auto x = arguments.number(QStringLiteral("x"));
            const auto y = arguments.number(QStringLiteral("y"));
            std::optional<QSizeF> size;
            // One value alone is dropped: a width without a height gives the default size, and an
            // x without a y gives the corner position.
            if (width && height) size = QSizeF(*width, *height);
            std::optional<QPointF> position;
            if (x && y) position = QPointF(*x, *y);
            show(size, position);
            respond(ChannelReply::value());
        } else if (method == QLatin1String("hide")) {
            hide();
            respond(ChannelReply::value());
        } else if (method == QLatin1String("getPosition")) {
            const auto at = position();
            respond(ChannelReply::value(
                at ? QVariant(QVariantMap{{QStringLiteral("x"), at->x()}, {QStringLiteral("y"), at->y()}})
                   : QVariant()));
        } else if (method == QLatin1String("startDrag")) {
            startDrag();
            respond(ChannelReply::value());
        } else if (method == QLatin1String("destroy")) {
            dispose();
            respond(ChannelReply::value());
        } else {
            respond(ChannelReply::notImplemented());
        }
    };
}

} // namespace parlavox::runner
