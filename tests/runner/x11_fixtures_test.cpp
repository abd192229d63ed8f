// The X11 side of the test fixtures (this folder's program is built from its *_test.cpp files).
#include "x11_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace parlavox::testing {

// One connection per fixture. The counter belongs to the window in watched: watchKeys() sets both,
// keysSeen() adds to the count.
struct TestKeyboard::Private {
    Display* display = nullptr;
    unsigned long watched = 0;
    int keysSeen = 0;
};

// ADD_FAILURE marks the test as failed but does not end it, so the constructor still returns, with
// a null display that the destructor allows for.
TestKeyboard::TestKeyboard() : d(std::make_unique<Private>())
{
    d->display = XOpenDisplay(nullptr);
    if (!d->display) ADD_FAILURE() << "no X display: run under scripts/with-services.sh";
}

TestKeyboard::~TestKeyboard()
{
    if (d->display) XCloseDisplay(d->display);
}

void TestKeyboard::press(unsigned long keysym)
{
    // The keysym only selects a physical key; modifiers it implies are not pressed. On a usual
    // layout XK_a and XK_A give the same keycode, so a capital needs Shift pressed separately. The
    // key stays down in the server until release() is called for it.
    XTestFakeKeyEvent(d->display, XKeysymToKeycode(d->display, keysym), True, CurrentTime);
    // XSync sends the buffered request and waits until the server has processed it, so whatever
    // the test does next, even through another connection, comes after the key.
    XSync(d->display, False);
}

void TestKeyboard::release(unsigned long keysym)
{
    XTestFakeKeyEvent(d->display, XKeysymToKeycode(d->display, keysym), False, CurrentTime);
    XSync(d->display, False);
}

void TestKeyboard::setCapsLock(bool locked)
{
    // The first mask names the modifiers to change, the second their new values. With only
    // LockMask in the first, other locks such as Num Lock keep their state.
    XkbLockModifiers(d->display, XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
    XSync(d->display, False);
}

bool TestKeyboard::capsLocked() const
{
    XkbStateRec state{};
    XkbGetState(d->display, XkbUseCoreKbd, &state);
    // Reads the locked modifiers, not the effective ones, so a Caps Lock key that is merely held
    // down does not count.
    return (state.locked_mods & LockMask) != 0;
}

bool TestKeyboard::grabKeyboard()
{
    // The call waits for the server's answer, so a grab held by another client shows here as a
    // status other than GrabSuccess. The asynchronous modes keep keyboard and pointer events
    // flowing during the grab.
    const int status = XGrabKeyboard(d->display, DefaultRootWindow(d->display), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime);
    XSync(d->display, False);
    return status == GrabSuccess;
}

void TestKeyboard::ungrabKeyboard()
{
    XUngrabKeyboard(d->display, CurrentTime);
    XSync(d->display, False);
}

namespace {
// An Xlib error handler is a plain function without user data, so it hands its result to grabKey()
// through this variable. Zero means that no error arrived.
int grabError = 0;
int recordGrabError(Display*, XErrorEvent* event)
{
    grabError = event->error_code;
    return 0;
}
} // namespace

// XGrabKey has no reply: a chord already taken by another client comes back later as an X error,
// which the default handler would answer by ending the process. The first XSync lets errors of
// earlier requests reach the old handler, the second brings in this grab's error before that
// handler is restored. The handler is shared by the whole process, so it is replaced only for this
// moment.
bool TestKeyboard::grabKey(unsigned long keysym, unsigned modifiers)
{
    grabError = 0;
    XSync(d->display, False);
    const XErrorHandler previous = XSetErrorHandler(&recordGrabError);
    // The server matches the modifiers exactly: a grab for ControlMask does not fire while Caps
    // Lock is on too, unless that combination is grabbed as well.
    XGrabKey(d->display, XKeysymToKeycode(d->display, keysym), modifiers, DefaultRootWindow(d->display), False,
             GrabModeAsync, GrabModeAsync);
    XSync(d->display, False);
    XSetErrorHandler(previous);
    return grabError == 0;
}

void TestKeyboard::ungrabKey(unsigned long keysym, unsigned modifiers)
{
    // Keycode and modifiers must be those given to grabKey(), since each combination is a grab of
    // its own.
    XUngrabKey(d->display, XKeysymToKeycode(d->display, keysym), modifiers, DefaultRootWindow(d->display));
    XSync(d->display, False);
}

void TestKeyboard::activate(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d->display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    // The event goes to the root window with the substructure masks because the window manager
    // listens there; the window to activate is named inside the event. It is only a request, and
    // the XSync below does not wait for the manager to act on it.
    XSendEvent(d->display, DefaultRootWindow(d->display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(d->display, False);
}

unsigned long TestKeyboard::activeWindow() const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d->display, DefaultRootWindow(d->display), XInternAtom(d->display, "_NET_ACTIVE_WINDOW", False),
                       0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data);
    unsigned long window = 0;
    // Xlib delivers items of format 32 as an array of longs, even where a long has 64 bits, hence
    // the cast. Without the property the count is 0 and so is the result.
    if (data && count == 1) window = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return window;
}

void TestKeyboard::focus(unsigned long window)
{
    // The window must be viewable, otherwise the server answers with a BadMatch error.
    XSetInputFocus(d->display, window, RevertToParent, CurrentTime);
    XSync(d->display, False);
}

bool TestKeyboard::holdsFocus(unsigned long window) const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d->display, &focus, &revert);
    // Climbs from the focused window through its parents. If the focus is on a child of the wanted
    // window, the first pass compares the child and moves to its parent, and the second pass
    // matches. None and PointerRoot are not real windows and end the walk, as does the root; 64
    // levels bound it.
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 64; ++depth) {
        if (focus == window) return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (focus == DefaultRootWindow(d->display)
            || !XQueryTree(d->display, focus, &root, &parent, &children, &count)) {
            return false;
        }
        // XQueryTree allocates the list of children although only the parent is used here.
        if (children) XFree(children);
        focus = parent;
    }
    return false;
}

bool TestKeyboard::waitActive(unsigned long window, int timeoutMs)
{
    // Not started yet, so the first check that fails sends a request at once. Later ones are at
    // least 500 ms apart, which keeps polling from flooding the window manager.
    QElapsedTimer asked;
    return waitUntil(
        [&] {
            if (activeWindow() == window && holdsFocus(window)) return true;
            if (!asked.isValid() || asked.elapsed() >= 500) {
                activate(window);
                asked.start();
            }
            return false;
        },
        timeoutMs);
}

bool TestKeyboard::waitWindowManagerIdle(int timeoutMs)
{
    Display* dpy = d->display;
    // The probe is new and never mapped, so it starts without frame extents: once the property
    // appears on it, the window manager has reached this request and those queued before it.
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
    const bool answered = waitUntil(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(dpy, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining,
                               &data);
            if (data) XFree(data);
            // The extents are four numbers, one for each side of the frame; while the property is
            // missing the count is 0.
            return count == 4;
        },
        timeoutMs);
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return answered;
}

void TestKeyboard::watchKeys(unsigned long window)
{
    d->watched = window;
    // Starts a new count. A window watched earlier may still send events, but keysSeen() compares
    // the window and drops them.
    d->keysSeen = 0;
    XSelectInput(d->display, window, KeyPressMask);
    XSync(d->display, False);
}

int TestKeyboard::keysSeen()
{
    // XPending also reads what has arrived without blocking, so XNextEvent finds an event each
    // time. The loop empties this connection's queue and discards everything but key presses on
    // the watched window; the result is the total since watchKeys().
    while (XPending(d->display) > 0) {
        XEvent event;
        XNextEvent(d->display, &event);
        if (event.type == KeyPress && event.xkey.window == d->watched) ++d->keysSeen;
    }
    return d->keysSeen;
}

bool TestKeyboard::isViewable(unsigned long window) const
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d->display, window, &attributes)) return false;
    // IsViewable needs every ancestor to be mapped too, so a mapped window inside an unmapped
    // frame gives false.
    return attributes.map_state == IsViewable;
}

QStringList TestKeyboard::netWmState(unsigned long window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d->display, window, XInternAtom(d->display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                       &type, &format, &count, &remaining, &data);
    QStringList names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    // A window without the property gives an empty list. Each name is allocated by Xlib and freed
    // after it is copied; at most 64 atoms are read.
    for (unsigned long i = 0; data && i < count; ++i) {
        char* name = XGetAtomName(d->display, atoms[i]);
        names << QString::fromLatin1(name);
        XFree(name);
    }
    if (data) XFree(data);
    return names;
}

QPoint TestKeyboard::rootPosition(unsigned long window) const
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d->display, window, DefaultRootWindow(d->display), 0, 0, &x, &y, &child);
    return {x, y};
}

namespace {
// The process state letter from /proc (T: stopped).
char processState(long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or parentheses, so the
    // last one is the marker. In "42 (wm) T 1" it is at index 6 and the state at index 8.
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}
} // namespace

FrozenWindowManager::FrozenWindowManager()
{
    bool known = false;
    pid_ = qEnvironmentVariableIntValue("PARLAVOX_WM_PID", &known);
    // Zero and negative numbers must not reach kill(), which takes them as process groups or as
    // every process it may signal.
    if (!known || pid_ <= 0) {
        ADD_FAILURE() << "no window manager process named: run under scripts/with-services.sh";
        return;
    }
    if (::kill(pid_t(pid_), SIGSTOP) != 0) {
        ADD_FAILURE() << "the window manager could not be stopped";
        return;
    }
    // kill() returns once the signal is sent, not once the process has stopped, so the state is
    // polled for up to five seconds.
    frozen_ = waitUntil([&] { return processState(pid_) == 'T'; }, 5000);
    if (!frozen_) ADD_FAILURE() << "the window manager did not stop";
}

FrozenWindowManager::~FrozenWindowManager()
{
    thaw();
}

void FrozenWindowManager::thaw()
{
    // Tests the pid rather than frozen_, so a manager whose stop was not confirmed in time is
    // resumed as well. The destructor may repeat this after an explicit thaw().
    if (pid_ > 0) ::kill(pid_t(pid_), SIGCONT);
    frozen_ = false;
}

struct TestDesktop::Private {
    Display* display = nullptr;
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }
    // Takes at most five values, the room a format 32 message has; those not given stay zero.
    void sendToRoot(unsigned long window, const char* message, std::initializer_list<long> data) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        int i = 0;
        for (long value : data) event.xclient.data.l[i++] = value;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display, False);
    }
};

TestDesktop::TestDesktop() : d(std::make_unique<Private>())
{
    d->display = XOpenDisplay(nullptr);
    if (!d->display) ADD_FAILURE() << "no X display: run under scripts/with-services.sh";
}

TestDesktop::~TestDesktop()
{
    if (d->display) XCloseDisplay(d->display);
}

// Looks through the window manager's list of clients and keeps the first match, so titles should
// be unique within a test. Lengths are asked for in units of four bytes: 256 covers 1024 bytes of
// title, and a longer one is cut and does not match.
unsigned long TestDesktop::findWindow(const QString& title) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d->display, DefaultRootWindow(d->display), d->atom("_NET_CLIENT_LIST"), 0, 1024, False,
                       XA_WINDOW, &type, &format, &count, &remaining, &data);
    unsigned long found = 0;
    const auto* windows = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; data && i < count && !found; ++i) {
        unsigned char* name = nullptr;
        unsigned long length = 0;
        Atom nameType = 0;
        int nameFormat = 0;
        XGetWindowProperty(d->display, windows[i], d->atom("_NET_WM_NAME"), 0, 256, False, d->atom("UTF8_STRING"),
                           &nameType, &nameFormat, &length, &remaining, &name);
        if (name && QString::fromUtf8(reinterpret_cast<char*>(name), int(length)) == title) found = windows[i];
        if (name) XFree(name);
    }
    if (data) XFree(data);
    return found;
}

QRect TestDesktop::geometry(unsigned long window) const
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d->display, window, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which is a frame once the window
    // manager has reparented the window, so the corner is translated to the root instead.
    XTranslateCoordinates(d->display, window, DefaultRootWindow(d->display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

namespace {

void clickButton(Display* display, const QPoint& rootPoint, unsigned button)
{
    // The pointer moves first because the server delivers a button event to the window beneath it.
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(display, -1, rootPoint.x(), rootPoint.y(), CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

} // namespace

void TestDesktop::click(const QPoint& rootPoint)
{
    clickButton(d->display, rootPoint, Button1);
}

void TestDesktop::scrollDown(const QPoint& rootPoint)
{
    // X reports the wheel as buttons: one press and release of button 5 is one notch down.
    clickButton(d->display, rootPoint, Button5);
}

// The flags come to 256 + 512 + 1024 + 2048 + 8192 = 12032; the low byte, left at 0, is the
// gravity.
void TestDesktop::moveResize(unsigned long window, const QRect& rect)
{
    // Gravity from the window, x, y, width and height given, from a pager (source 2).
    d->sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
                  {long((1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12)), rect.x(), rect.y(), rect.width(),
                   rect.height()});
}

void TestDesktop::close(unsigned long window)
{
    d->sendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

void TestDesktop::minimize(unsigned long window)
{
    d->sendToRoot(window, "WM_CHANGE_STATE", {IconicState});
}

// Plays the source side of a drag: own the selection, enter, repeat the position until the target
// accepts, drop, then serve the data until the target reports the end. Both waits use the full
// timeout, so a call can take about twice timeoutMs.
bool TestDesktop::dropFiles(unsigned long window, const QPoint& rootPoint, const QStringList& paths, int timeoutMs)
{
    Display* dpy = d->display;
    const Atom selection = d->atom("XdndSelection");
    const Atom uriList = d->atom("text/uri-list");
    const Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    // Ownership comes before the first message, since the target fetches the files by asking the
    // owner of this selection.
    XSetSelectionOwner(dpy, selection, source, CurrentTime);
    QByteArray uris;
    for (const QString& path : paths) uris += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    const auto send = [&](const char* message, std::initializer_list<long> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = d->atom(message);
        event.xclient.format = 32;
        int i = 0;
        for (long value : data) event.xclient.data.l[i++] = value;
        // Unlike sendToRoot(), this addresses the target itself: with an empty event mask the
        // server delivers the event to the client that created the window.
        XSendEvent(dpy, window, False, NoEventMask, &event);
        XSync(dpy, False);
    };
    // The protocol's answers to the source window, and the target's asks for the data.
    bool accepted = false;
    bool finished = false;
    const auto serve = [&] {
        while (XPending(dpy)) {
            XEvent event{};
            XNextEvent(dpy, &event);
            if (event.type == ClientMessage && event.xclient.window == source) {
                // Bit 0 tells whether the target would take the drop here. The latest status
                // counts, so a later refusal withdraws an earlier acceptance.
                if (event.xclient.message_type == d->atom("XdndStatus")) accepted = event.xclient.data.l[1] & 1;
                if (event.xclient.message_type == d->atom("XdndFinished")) finished = true;
            } else if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                // None tells the requestor that the conversion was refused; it stays for every
                // target but the URI list.
                reply.xselection.property = None;
                if (request.target == uriList) {
                    // The data is stored before the notification is sent, because the requestor
                    // reads the property as soon as it is notified.
                    XChangeProperty(dpy, request.requestor, request.property, uriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(uris.constData()), int(uris.size()));
                    reply.xselection.property = request.property;
                }
                XSendEvent(dpy, request.requestor, False, NoEventMask, &reply);
                XSync(dpy, False);
            }
        }
        return accepted;
    };
    // The protocol version, 5, sits in the top byte. The lowest bit is 0, meaning that the types
    // offered, here just one, are listed in the message itself.
    send("XdndEnter", {long(source), 5L << 24, long(uriList), 0, 0});
    // Moved again while the window does not take them yet (still laying out what it shows).
    QElapsedTimer waited;
    waited.start();
    while (!accepted && waited.elapsed() < timeoutMs) {
        // Both root coordinates share one value, x in the upper 16 bits: (300, 200) gives 300 *
        // 65536 + 200 = 19661000.
        send("XdndPosition",
             {long(source), 0, (long(rootPoint.x()) << 16) | rootPoint.y(), CurrentTime,
              long(d->atom("XdndActionCopy"))});
        waitUntil(serve, 500);
    }
    bool dropped = false;
    if (accepted) {
        send("XdndDrop", {long(source), 0, CurrentTime});
        // The comma runs serve() for its effect and tests finished instead of its result. Serving
        // must go on after the drop, as the target may ask for the data only now.
        dropped = waitUntil([&] { return serve(), finished; }, timeoutMs);
    } else {
        send("XdndLeave", {long(source), 0});
    }
    // Destroyed only at the end, because the target's answers are addressed to this window and the
    // selection belongs to it.
    XDestroyWindow(dpy, source);
    XSync(dpy, False);
    return dropped;
}

} // namespace parlavox::testing
