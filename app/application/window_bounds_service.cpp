/*
 * Remembers where the main window was and puts it back there the next time it opens. On opening,
 * computeOpeningPlacement brings together the displays, the cursor position and the stored bounds,
 * and setUpMainWindow applies the result before showing the window. From then on the watcher turns
 * window events into one delayed save through the service, which writes the settings record only
 * when something differs. The service has nothing to save until setWindow has been called, and the
 * watcher hears nothing until start. A failed read, or a failed save by persistCurrentBounds, is
 * logged rather than passed on.
 */
#include "app/application/window_bounds_service.h"

#include "app/application/app_config_repository.h"
#include "app/application/app_controller.h"
#include "app/core/app_logger.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace parlavox::application {

using desktop::StoredWindowBounds;
using desktop::WindowPlacement;
using desktop::WorkArea;

namespace {

std::optional<StoredWindowBounds> boundsFromConfig(const AppConfig& config)
{
    // All four numbers must be there: a record with x, y and width but no height counts as having
    // no bounds. The test is for presence, not value, so a window at x = 0 still counts.
    if (!config.windowX || !config.windowY || !config.windowWidth || !config.windowHeight) return std::nullopt;
    return StoredWindowBounds{*config.windowX, *config.windowY, *config.windowWidth, *config.windowHeight,
                              config.windowMaximized};
}

// Rethrows the stored exception to get at its type and text. The pointer must not be null, which
// std::rethrow_exception does not allow; both callers pass one just caught.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

WorkArea workAreaOf(const QScreen* screen)
{
    return WorkArea{screen->name(), QRectF(screen->availableGeometry())};
}

} // namespace

bool canPlaceWindows()
{
    // A Wayland client can neither place its window nor learn where it is: the compositor
    // decides. There only the size and the maximised state are applied and saved.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

WindowBoundsService::WindowBoundsService(AppController& controller, AppConfigRepository& repository)
    : controller_(controller), repository_(repository)
{}

QCoro::Task<> WindowBoundsService::persistCurrentBounds()
{
    std::exception_ptr failure;
    try {
        QWindow* window = window_.data();
        // The QPointer turns null when the window is destroyed, so a save that fires late ends
        // here instead of touching a dead window.
        if (!window || window->windowStates().testFlag(Qt::WindowMinimized)) co_return;
        const Qt::WindowStates states = window->windowStates();
        const bool maximized = states.testFlag(Qt::WindowMaximized) || states.testFlag(Qt::WindowFullScreen);
        std::optional<QRectF> rect;
        // Full screen counts as maximised. The rectangle then stays empty, because the geometry
        // would be that of the filled display and would overwrite the normal bounds.
        if (!maximized) rect = QRectF(window->geometry());
        auto storing = storeBounds(rect, maximized);
        co_await std::move(storing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        core::AppLogger::instance().warning(QStringLiteral("Could not save the window bounds"), describe(failure));
}

// Without a rectangle only the maximised flag is news, and the stored bounds stand in for the
// missing ones. Errors from loading or saving go to the caller; persistCurrentBounds catches them.
QCoro::Task<> WindowBoundsService::storeBounds(std::optional<QRectF> rect, bool maximized)
{
    auto loading = repository_.load();
    AppConfig config = co_await std::move(loading);
    const std::optional<StoredWindowBounds> stored = boundsFromConfig(config);
    // With 900x600 at (100,80) stored and the window now maximised, the rectangle becomes the
    // stored one again: the four numbers stay and only the flag changes.
    if (!rect && stored) rect = stored->rect();
    if (rect) {
        const StoredWindowBounds bounds = StoredWindowBounds::fromRect(*rect, maximized);
        if (!bounds.differsFrom(stored)) co_return;
        config.windowX = bounds.x;
        config.windowY = bounds.y;
        config.windowWidth = bounds.width;
        config.windowHeight = bounds.height;
        config.windowMaximized = bounds.maximized;
    } else {
        // Reached when neither the window nor the record gives normal bounds, as for a window
        // maximised before its first save.
        if (config.windowMaximized == maximized) co_return;
        config.windowMaximized = maximized;
    }
    // The whole record goes back, so settings not touched here keep the values just loaded.
    auto saving = controller_.saveConfig(config);
    co_await std::move(saving);
}

WindowBoundsWatcher::WindowBoundsWatcher(WindowBoundsService& service, QWindow& window)
    : service_(service), window_(&window)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kSaveDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto persisting = service_.persistCurrentBounds();
        // The task can be dropped because a QCoro task starts at once and runs to its end without
        // being awaited. It catches its own exceptions, so none is lost with it.
        Q_UNUSED(persisting);
    });
}

void WindowBoundsWatcher::start()
{
    if (listening_ || !window_) return;
    listening_ = true;
    window_->installEventFilter(this);
}

void WindowBoundsWatcher::restartSaveTimer()
{
    // Starting a running QTimer begins its interval again: events at 0, 200 and 400 ms lead to a
    // single save at 900 ms.
    timer_.start();
}

bool WindowBoundsWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && listening_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange: restartSaveTimer(); break;
        default: break;
        }
    }
    // The events are only observed: the base implementation returns false, so the window still
    // receives them.
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> WindowBoundsWatcher::dispose()
{
    // The filter and the timer go before the last save, so no event arriving while it is awaited
    // can schedule another one.
    if (listening_ && window_) window_->removeEventFilter(this);
    listening_ = false;
    timer_.stop();
    auto persisting = service_.persistCurrentBounds();
    co_await std::move(persisting);
}

QList<WorkArea> listWorkAreas()
{
    QList<WorkArea> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return areas;
    areas << workAreaOf(primary);
    for (const QScreen* screen : QGuiApplication::screens()) {
        // screens() contains the primary display too, which is already first in the list.
        if (screen->name() != primary->name()) areas << workAreaOf(screen);
    }
    return areas;
}

std::optional<WorkArea> findActiveWorkArea(const QList<WorkArea>& areas)
{
    if (areas.isEmpty()) return std::nullopt;
    const QPointF cursor = QCursor::pos();
    for (const WorkArea& area : areas) {
        // The right and bottom edges are left out because neighbours share them: with areas from 0
        // to 1920 and from 1920 to 3840, a cursor at x = 1920 belongs to the second only.
        if (cursor.x() >= area.rect.left() && cursor.x() < area.rect.right() && cursor.y() >= area.rect.top()
            && cursor.y() < area.rect.bottom()) {
            return area;
        }
    }
    // A cursor over a panel lies in no work area; with the list from listWorkAreas the primary
    // display is then taken.
    return areas.first();
}

QCoro::Task<std::optional<StoredWindowBounds>> readStoredWindowBounds(AppConfigRepository& repository)
{
    std::exception_ptr failure;
    try {
        auto loading = repository.load();
        const AppConfig config = co_await std::move(loading);
        co_return boundsFromConfig(config);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only through the handler above, so `failure` is set. The caller gets the same answer
    // as for a record without bounds, and the window still opens.
    core::AppLogger::instance().warning(QStringLiteral("Could not read the stored window bounds"), describe(failure));
    co_return std::nullopt;
}

QCoro::Task<WindowPlacement> computeOpeningPlacement(AppConfigRepository& repository)
{
    const QList<WorkArea> areas = listWorkAreas();
    const std::optional<WorkArea> active = findActiveWorkArea(areas);
    auto reading = readStoredWindowBounds(repository);
    const std::optional<StoredWindowBounds> stored = co_await std::move(reading);
    const WindowPlacement placement = desktop::placeMainWindow(active, stored, areas);
    core::AppLogger::instance().info(QStringLiteral("Main window: %1 display(s), active %2; stored %3; opening %4")
                                         .arg(areas.size())
                                         .arg(active ? active->toString() : QStringLiteral("unknown"),
                                              stored ? stored->toString() : QStringLiteral("none"),
                                              placement.toString()));
    co_return placement;
}

QCoro::Task<> setUpMainWindow(QWindow& window, AppConfigRepository& repository)
{
    auto computing = computeOpeningPlacement(repository);
    const WindowPlacement placement = co_await std::move(computing);
    window.setTitle(QStringLiteral("Parlavox"));
    window.setMinimumSize(desktop::kMinimumWindowSize.toSize());
    // The normal state and bounds are set first, also for a window that is to open maximised, so
    // that it has a size to return to.
    window.setWindowStates(Qt::WindowNoState);
    const QRect wanted = placement.rect.toRect();
    if (canPlaceWindows()) {
        window.setGeometry(wanted);
        // Read back: a window manager may have put it elsewhere.
        if (desktop::missedLanding(wanted, window.geometry())) {
            core::AppLogger::instance().warning(QStringLiteral("Main window landed at (%1,%2) rather than (%3,%4); "
                                                               "centring on the primary display")
                                                    .arg(window.geometry().x())
                                                    .arg(window.geometry().y())
                                                    .arg(wanted.x())
                                                    .arg(wanted.y()));
            window.resize(wanted.size());
            if (const QScreen* primary = QGuiApplication::primaryScreen()) {
                const QRect area = primary->availableGeometry();
                // Takes half the window's size off the centre of the area: for 900x600 on a
                // 1920x1040 area at (0,0), the centre (959,519) gives the position (509,219).
                window.setPosition(area.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
            }
        }
    } else {
        window.resize(wanted.size());
    }
    if (placement.maximized) {
        window.showMaximized();
    } else {
        window.show();
    }
    window.requestActivate();
}

} // namespace parlavox::application
