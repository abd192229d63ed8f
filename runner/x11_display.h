#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;

namespace parlavox::runner {

using XWindowId = unsigned long;
using XKeySym = unsigned long;

// The Runner's own connection to the X server, shared by the X11 services. It knows the EWMH
// facts the services need (active window, its process and class, input focus, grabs) and
// hands the key events of its grabs to the hot key. The X headers stay in the sources: their
// macros collide with Qt's names. Main thread only.
class X11Display : public QObject {
    Q_OBJECT
public:
    // None when there is no X server to reach (no DISPLAY, or a Wayland session, where X11
    // clients cannot see or type into native windows).
    static std::unique_ptr<X11Display> open();
    ~X11Display() override;

    _XDisplay* handle() const { return display_; }
    XWindowId root() const { return root_; }
    bool hasXTest() const { return hasXTest_; }

    // The window the window manager reports as active (_NET_ACTIVE_WINDOW), 0 for none.
    XWindowId activeWindow() const;
    // _NET_WM_PID of the window; none when absent or the window is gone.
    std::optional<qint64> windowPid(XWindowId window) const;
    // The class part of WM_CLASS (its instance part when the class is empty); "" when absent.
    QString windowClass(XWindowId window) const;
    bool windowExists(XWindowId window) const;
    // The managed top-level windows, bottom to top (_NET_CLIENT_LIST_STACKING).
    QVector<XWindowId> clientWindows() const;
    // The managed top-level window (the one with WM_STATE) that holds the keyboard focus: the
    // window the keys go to, whatever _NET_ACTIVE_WINDOW says (the window manager updates it
    // only once it has handled a change of focus). The active window when the focus follows
    // the pointer; 0 when no managed window holds the focus.
    XWindowId focusedWindow() const;
    // The keyboard focus lies on the window or inside it.
    bool hasFocus(XWindowId window) const;
    // Another client holds an active grab of the keyboard (a password prompt, a menu).
    bool keyboardGrabbedByOther() const;
    // The key of one of this connection's grabs is down: the keyboard is ours until its
    // release, and what is typed meanwhile comes here, not to the focused window.
    bool holdsGrabbedKey() const;
    // Asks the window manager to activate the window, as a pager would.
    void requestActivation(XWindowId window) const;
    // The modifiers currently pressed and whether Caps Lock is locked.
    struct KeyboardState {
        unsigned pressedModifiers = 0;
        bool capsLocked = false;
    };
    KeyboardState keyboardState() const;
    void setCapsLock(bool locked) const;
    unsigned long internAtom(const char* name) const;

    // Runs request() and waits until the server processed it; answers the X error code it
    // caused (0 for none). Errors of this connection never end the process.
    int trapErrors(const std::function<void()>& request);

    // Reads every event that has arrived.
    void dispatchEvents();

    // Sends the window's client a _NET_WM_PING once the server has handled everything this
    // connection sent before. A client reads its events in order, so its answer (pingAnswered
    // with the returned serial) means it has handled every event queued for it before the
    // ping, the keys typed into it included. None when the window does not take part in the
    // protocol or is gone.
    std::optional<unsigned long> ping(XWindowId window);

signals:
    void keyEvent(bool pressed, unsigned keycode, unsigned state);
    void pingAnswered(unsigned long serial);

private:
    explicit X11Display(_XDisplay* display);
    bool isSameOrInside(XWindowId window, XWindowId ancestor) const;
    std::optional<QVector<unsigned long>> cardinalProperty(XWindowId window, const char* name,
                                                           unsigned long type) const;

    _XDisplay* display_;
    XWindowId root_ = 0;

    bool hasXTest_ = false;
    bool watchesPingAnswers_ = false;
    // The key whose press started the grab under way, 0 for none.
    unsigned grabbedKey_ = 0;
    unsigned long pingSerial_ = 0;
};

} // namespace parlavox::runner
