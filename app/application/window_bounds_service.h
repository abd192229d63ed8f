#pragma once

#include "app/desktop/window_placement.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace parlavox::application {

class AppConfigRepository;
class AppController;

// The main window's bounds in the settings record: read back from the window and saved when
// they moved by a point or more. A maximised (or full-screen) window keeps its last normal
// bounds; a minimised window is never saved.
class WindowBoundsService {
public:
    WindowBoundsService(AppController& controller, AppConfigRepository& repository);

    // The window whose bounds are saved; none until the window is set up.
    void setWindow(QWindow* window) { window_ = window; }
    QWindow* window() const { return window_; }

    QCoro::Task<> persistCurrentBounds();
    QCoro::Task<> storeBounds(std::optional<QRectF> rect, bool maximized);

private:
    AppController& controller_;
    AppConfigRepository& repository_;
    QPointer<QWindow> window_;
};

// Saves the bounds 500 ms after the last move, resize, maximise or full-screen change, and
// once more when disposed.
class WindowBoundsWatcher : public QObject {
public:
    static constexpr int kSaveDelayMs = 500;

    WindowBoundsWatcher(WindowBoundsService& service, QWindow& window);

    void start();
    void restartSaveTimer();
    // Stops listening, cancels the pending save and saves once.
    QCoro::Task<> dispose();
    bool isSavePending() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowBoundsService& service_;
    QPointer<QWindow> window_;
    QTimer timer_;
    bool listening_ = false;
};

// The displays' work areas, primary first.
QList<desktop::WorkArea> listWorkAreas();
// The area under the cursor, or the first one.
std::optional<desktop::WorkArea> findActiveWorkArea(const QList<desktop::WorkArea>& areas);
// The stored bounds, or none (also when the record cannot be read, with a warning).
QCoro::Task<std::optional<desktop::StoredWindowBounds>> readStoredWindowBounds(AppConfigRepository& repository);
QCoro::Task<desktop::WindowPlacement> computeOpeningPlacement(AppConfigRepository& repository);
// Places the main window from the stored bounds, checks where it landed, maximises it when it
// was, then shows and focuses it.
QCoro::Task<> setUpMainWindow(QWindow& window, AppConfigRepository& repository);
// Whether windows can be placed by the application (not on a Wayland session).
bool canPlaceWindows();

} // namespace parlavox::application
