/*
 * A one-way latch: whichever comes first, a swapped frame, the timeout or a direct open(), opens
 * it for good. Waiters suspend on openedNow.
 */
#include "first_frame_gate.h"

#include "app/core/app_logger.h"

#include <QCoroSignal>
#include <QQuickWindow>

namespace parlavox::screens {

FirstFrameGate::FirstFrameGate(std::chrono::milliseconds patience, QObject* parent) : QObject(parent)
{
    patience_.setSingleShot(true);
    patience_.setInterval(patience);
    connect(&patience_, &QTimer::timeout, this, [this] {
        core::AppLogger::instance().warning(QStringLiteral("No first frame of the main window yet: starting anyway"));
        open();
    });
}

void FirstFrameGate::watch(QQuickWindow& window)
{
    // Swapped on the render thread; opened on this object's thread.
    connect(&window, &QQuickWindow::frameSwapped, this, &FirstFrameGate::open, Qt::SingleShotConnection);
}

void FirstFrameGate::open()
{
    // Frame and timeout may both arrive; openedNow is emitted once.
    if (open_) return;
    open_ = true;
    patience_.stop();
    emit openedNow();
}

QCoro::Task<> FirstFrameGate::opened()
{
    if (open_) co_return;
    // Later waiters share the running timer, so they do not extend the delay.
    if (!patience_.isActive()) patience_.start();
    auto opening = qCoro(this, &FirstFrameGate::openedNow);
    co_await std::move(opening);
}

} // namespace parlavox::screens
