/*
 * Sends numbered marker messages to a private window and lets a coroutine wait until Qt's event
 * loop reaches them. pass() sends a marker and sleeps on the passed signal; nativeEventFilter
 * recognises the marker, records its number in reached_ and queues the signal. The coroutine uses
 * the object after each wait, so the object must outlive it.
 */
#include "runner/x11_event_barrier.h"

#include <QCoroSignal>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// The X headers last: their macros collide with Qt's names.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace parlavox::runner {

X11EventBarrier::X11EventBarrier(QObject* parent) : QObject(parent)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // display_ stays null without X11, and both pass() and the destructor take that as nothing to
    // do.
    if (!x11 || !x11->display()) return;
    display_ = x11->display();
    XSetWindowAttributes attributes{};
    // The window is never mapped; it serves only as an address for the markers.
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, 0, &attributes);
    marker_ = XInternAtom(display_, "_PARLAVOX_EVENT_BARRIER", False);
    XFlush(display_);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11EventBarrier::~X11EventBarrier()
{
    if (!display_) return;
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

QCoro::Task<bool> X11EventBarrier::pass(std::chrono::milliseconds timeout)
{
    if (!display_) co_return true;
    const quint32 serial = ++sent_;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = marker_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(serial);
    XSendEvent(display_, window_, False, NoEventMask, &event);
    // Without the flush the marker could stay in Xlib's buffer while the coroutine waits for it.
    XFlush(display_);
    QElapsedTimer elapsed;
    elapsed.start();
    // The signal carries no number, so each waiter checks again. With markers 1 and 2 under way,
    // the signal for 1 wakes both waiters; the second sees 1 < 2 and waits on, with only the time
    // that is left.
    while (reached_ < serial) {
        const auto left = timeout - std::chrono::milliseconds(elapsed.elapsed());
        if (left.count() <= 0) co_return false;
        auto waiting = qCoro(this, &X11EventBarrier::passed, left);
        co_await waiting;
    }
    co_return true;
}

bool X11EventBarrier::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The server sets the top bit on events sent with XSendEvent, as the marker is: 0xA1 & 0x7f
    // gives 33, a client message. Without the mask no marker would match.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->window != window_ || client->type != marker_) return false;
    reached_ = std::max(reached_, quint32(client->data.data32[0]));
    // Told from the event loop, not from inside Qt's handling of its X events.
    QMetaObject::invokeMethod(this, &X11EventBarrier::passed, Qt::QueuedConnection);
    return true;
}

} // namespace parlavox::runner
