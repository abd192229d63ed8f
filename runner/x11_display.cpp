/*
 * Wraps one Xlib connection: methods ask the server about windows, focus and keyboard, and
 * dispatchEvents turns arriving events into Qt signals. X errors arrive through a process-wide
 * handler, not as return values, so recordError stores them in a table by connection; methods
 * reset their slot, make the request and then read the slot. dispatchEvents alone takes events off
 * the queue and updates grabbedKey_, while holdsGrabbedKey looks ahead through what is still
 * queued.
 */
#include "runner/x11_display.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>

// The X headers last: their macros (None, Bool, Status, KeyPress...) collide with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace parlavox::runner {

namespace {

// Errors of the Runner's connections are recorded instead of ending the process (Xlib's
// default); errors of any other connection go to the handler that was there before.
QHash<Display*, int>& errorSlots()
{
    // Built on first use, so the table exists whenever the first connection needs it.
    static QHash<Display*, int> errors;
    return errors;
}
XErrorHandler previousHandler = nullptr;

// Xlib calls this for every connection in the process. Only the first error since the last reset
// is kept: if BadWindow (3) is followed by BadAtom (5), the slot still reads 3, the cause rather
// than its consequence.
int recordError(Display* display, XErrorEvent* event)
{
    auto& errors = errorSlots();
    if (errors.contains(display)) {
        if (errors.value(display) == 0) errors.insert(display, event->error_code);
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// Only grabs bring key events here; a grab lasts from a press until the release of its key.
void followGrab(const XEvent& event, unsigned& grabbedKey)
{
    // Other keys pressed during the grab change nothing: after presses of 38 and 50 and the
    // release of 50, the grabbed key is still 38, until 38 itself is released.
    if (event.type == KeyPress && grabbedKey == 0) grabbedKey = event.xkey.keycode;
    if (event.type == KeyRelease && event.xkey.keycode == grabbedKey) grabbedKey = 0;
}

// Follows the grab through the events still queued; matches none of them.
Bool followQueuedGrab(Display*, XEvent* event, XPointer grabbedKey)
{
    // The pointer leads to a local copy in holdsGrabbedKey, so grabbedKey_ does not change here.
    // Xlib runs this predicate with the display locked: it must not call Xlib.
    followGrab(*event, *reinterpret_cast<unsigned*>(grabbedKey));
    return False;
}

} // namespace

std::unique_ptr<X11Display> X11Display::open()
{
    // Tested before DISPLAY, because a Wayland session often sets DISPLAY too, for its X11
    // compatibility server.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) return nullptr;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(Display* display) : display_(display), root_(DefaultRootWindow(display))
{
    // Installed once per process. A second installation would store recordError as its own
    // previous handler, and an error on a foreign connection would then recurse without end.
    static const XErrorHandler installed = [] {
        previousHandler = XSetErrorHandler(&recordError);
        return &recordError;
    }();
    Q_UNUSED(installed);
    errorSlots().insert(display_, 0);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
    // Held keys repeat as presses without releases between them.
    Bool supported = False;
    // By default each repetition also brings a release, which followGrab would take for the end of
    // the grab while the key is still down.
    XkbSetDetectableAutoRepeat(display_, True, &supported);

    auto* notifier = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11Display::dispatchEvents);
    // Round trips made by the services may have queued events without waking the notifier.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Display::dispatchEvents);
    }
}

X11Display::~X11Display()
{
    errorSlots().remove(display_);
    XCloseDisplay(display_);
}

int X11Display::trapErrors(const std::function<void()>& request)
{
    errorSlots().insert(display_, 0);
    request();
    // Xlib buffers requests and their errors come back later. XSync sends them and waits, so the
    // slot is settled when it is read.
    XSync(display_, False);
    return errorSlots().value(display_);
}

void X11Display::dispatchEvents()
{
    // XNextEvent blocks on an empty queue and would stall the main thread, so XPending is asked
    // before each read.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress || event.type == KeyRelease) {
            // Updated before the signal, so that a slot which calls holdsGrabbedKey sees the state
            // after this event.
            followGrab(event, grabbedKey_);
            emit keyEvent(event.type == KeyPress, event.xkey.keycode, event.xkey.state);
        } else if (event.type == MappingNotify) {
            // Xlib caches the keyboard mapping; without this, keycodes would still be translated
            // by the old layout.
            XRefreshKeyboardMapping(&event.xmapping);
        } else if (event.type == ClientMessage && event.xclient.window == root_ && event.xclient.format == 32
                   && event.xclient.message_type == internAtom("WM_PROTOCOLS")
                   && static_cast<unsigned long>(event.xclient.data.l[0]) == internAtom("_NET_WM_PING")) {
            // Field 3 holds the serial that ping() returned, which lets the receiver match the
            // answer to its ping.
            emit pingAnswered(static_cast<unsigned long>(event.xclient.data.l[3]));
        }
    }
}

std::optional<unsigned long> X11Display::ping(XWindowId window)
{
    const Atom pingAtom = internAtom("_NET_WM_PING");
    Atom* protocols = nullptr;
    int count = 0;
    bool supported = false;
    errorSlots().insert(display_, 0);
    if (XGetWMProtocols(display_, window, &protocols, &count) && errorSlots().value(display_) == 0) {
        // Only windows that list the ping atom in WM_PROTOCOLS promise an answer; waiting for any
        // other could last forever.
        for (int i = 0; i < count; ++i) supported = supported || protocols[i] == pingAtom;
    }
    if (protocols) XFree(protocols);
    if (!supported) return std::nullopt;
    // Clients send their answer to the root window, for its structure (Qt) or substructure
    // (GTK) listeners.
    if (!watchesPingAnswers_) {
        // XSelectInput replaces this connection's whole mask for the window, so the present mask
        // is read first and extended.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, root_, &attributes)) {
            XSelectInput(display_, root_, attributes.your_event_mask | StructureNotifyMask | SubstructureNotifyMask);
        }
        watchesPingAnswers_ = true;
    }
    // The timestamp stays CurrentTime (the window manager reads its own pings' ids there); the
    // serial rides in a field that clients send back untouched.
    const unsigned long serial = ++pingSerial_ & 0x7FFFFFFFUL;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = internAtom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(pingAtom);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = long(window);
    event.xclient.data.l[3] = long(serial);
    // With an empty event mask the server delivers the event to the client that created the
    // window. The window may have gone since its protocols were read, hence the trap.
    const int error = trapErrors([&] { XSendEvent(display_, window, False, NoEventMask, &event); });
    if (error != 0) return std::nullopt;
    return serial;
}

unsigned long X11Display::internAtom(const char* name) const
{
    // False creates the atom if no client has done so yet, so comparisons do not run against None.
    return XInternAtom(display_, name, False);
}

// Gives none when the window is gone, the property is missing or its items are not 32 bits wide. A
// property of another type than `type` yields no items, so the result can also be empty;
// activeWindow and windowPid test for both. At most 4096 items are read, and a longer list is cut
// there.
std::optional<QVector<unsigned long>> X11Display::cardinalProperty(XWindowId window, const char* name,
                                                                   unsigned long type) const
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    errorSlots().insert(display_, 0);
    const int status = XGetWindowProperty(display_, window, internAtom(name), 0, 4096, False, type, &actualType,
                                          &actualFormat, &count, &remaining, &data);
    if (status != Success || errorSlots().value(display_) != 0 || actualFormat != 32 || !data) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Format-32 properties come back as an array of longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    // The items are copied because Xlib owns the buffer until XFree. On 64-bit Linux each 32-bit
    // item fills 8 bytes, so the pointer has to step by longs.
    QVector<unsigned long> result(values, values + count);
    XFree(data);
    return result;
}

XWindowId X11Display::activeWindow() const
{
    const auto values = cardinalProperty(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return values && !values->isEmpty() ? values->first() : 0;
}

std::optional<qint64> X11Display::windowPid(XWindowId window) const
{
    const auto values = cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
    // A process id of 0 names no client, so it counts as absent.
    if (!values || values->isEmpty() || values->first() == 0) return std::nullopt;
    return static_cast<qint64>(values->first());
}

QVector<XWindowId> X11Display::clientWindows() const
{
    // An empty result may mean no windows or a window manager that does not publish the list.
    return cardinalProperty(root_, "_NET_CLIENT_LIST_STACKING", XA_WINDOW).value_or(QVector<unsigned long>());
}

QString X11Display::windowClass(XWindowId window) const
{
    XClassHint hint{nullptr, nullptr};
    errorSlots().insert(display_, 0);
    // On failure Xlib has allocated no strings, so there is nothing to free.
    if (!XGetClassHint(display_, window, &hint)) return QString();
    const QString instance = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "");
    const QString className = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return className.isEmpty() ? instance : className;
}

bool X11Display::windowExists(XWindowId window) const
{
    if (window == 0) return false;
    XWindowAttributes attributes;
    // Without the reset, an error left by an earlier call would make a living window look gone.
    errorSlots().insert(display_, 0);
    return XGetWindowAttributes(display_, window, &attributes) != 0 && errorSlots().value(display_) == 0;
}

// Climbs from the window through its parents, one round trip per level. If 0x30 lies in 0x20 and
// that in 0x10, asking for ancestor 0x10 succeeds after two queries. The limit of 64 levels bounds
// the loop, as the tree can change between queries. A window that vanishes on the way gives false.
bool X11Display::isSameOrInside(XWindowId window, XWindowId ancestor) const
{
    for (int depth = 0; window != 0 && depth < 64; ++depth) {
        if (window == ancestor) return true;
        if (window == root_) return false;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        errorSlots().insert(display_, 0);
        if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return false;
        if (children) XFree(children);
        window = parent;
    }
    return false;
}

// The focus often lies on a child window of the toolkit, so this climbs until a window carries
// WM_STATE, which window managers set on the client windows they manage. Reaching the root, or
// losing a window on the way, gives 0.
XWindowId X11Display::focusedWindow() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == PointerRoot) return activeWindow();
    const Atom wmState = internAtom("WM_STATE");
    for (int depth = 0; focus != 0 && focus != root_ && depth < 64; ++depth) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        errorSlots().insert(display_, 0);
        // A length of 0 fetches no content: the returned type alone tells whether the property
        // exists, and it is 0 when it does not.
        const int status = XGetWindowProperty(display_, focus, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                              &count, &remaining, &data);
        if (data) XFree(data);
        if (errorSlots().value(display_) != 0) return 0;
        if (status == Success && type != 0) return focus;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display_, focus, &rootReturn, &parent, &children, &childCount)) return 0;
        if (children) XFree(children);
        focus = parent;
    }
    return 0;
}

bool X11Display::hasFocus(XWindowId window) const
{
    if (window == 0) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Neither value is a real window. Unlike focusedWindow, this does not fall back on the active
    // window when the focus follows the pointer.
    if (focus == PointerRoot || focus == 0) return false;
    return isSameOrInside(focus, window);
}

bool X11Display::keyboardGrabbedByOther() const
{
    // Grabbing the keyboard would end our own grab, and the release of its key would go to
    // another window: the hot key would wait for it forever.
    if (holdsGrabbedKey()) return false;
    // X has no query for grabs, so the method tries to take one: success proves that the keyboard
    // was free, and the grab is given back at once.
    const int status = XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(display_, CurrentTime);
        // The ungrab would otherwise wait in Xlib's buffer, and the keyboard would stay ours in
        // the meantime.
        XFlush(display_);
        return false;
    }
    // Other refusals, such as a window that is not viewable, say nothing about another client.
    return status == AlreadyGrabbed || status == GrabFrozen;
}

bool X11Display::holdsGrabbedKey() const
{
    // A press the server sent before now has started its grab, read or not.
    XSync(display_, False);
    // Works on a copy, as dispatchEvents will apply the same queued events to grabbedKey_ later.
    // From 0, a queued press of key 75 gives 75 and so true; a press and its release give 0 and so
    // false.
    unsigned key = grabbedKey_;
    XEvent unused;
    XCheckIfEvent(display_, &unused, &followQueuedGrab, reinterpret_cast<XPointer>(&key));
    return key != 0;
}

void X11Display::requestActivation(XWindowId window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = internAtom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the request comes from a pager-like tool, acting for the user
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(activeWindow());
    // The message goes to the root window with the substructure masks because the window manager
    // listens there; the target window itself would not act on it.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
}

X11Display::KeyboardState X11Display::keyboardState() const
{
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    KeyboardState result;
    // base_mods holds only keys physically down, without locked or latched modifiers. With Shift
    // held and Caps Lock on, this gives ShiftMask (1), and the lock appears only in capsLocked.
    result.pressedModifiers = state.base_mods & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    result.capsLocked = (state.locked_mods & LockMask) != 0;
    return result;
}

} // namespace parlavox::runner

namespace parlavox::runner {

void X11Display::setCapsLock(bool locked) const
{
    // The mask confines the change to Caps Lock, so other locked modifiers such as Num Lock keep
    // their state.
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
    XSync(display_, False);
}

} // namespace parlavox::runner
