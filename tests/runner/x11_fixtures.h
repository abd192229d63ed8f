#pragma once

#include "support/async.h"
#include "target_app.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace parlavox::testing {

// A second X client for the test itself: it presses keys with XTest as a user would, locks
// Caps Lock, grabs the keyboard or a chord, and activates windows.
class TestKeyboard {
public:
    TestKeyboard();
    ~TestKeyboard();
    void press(unsigned long keysym);
    void release(unsigned long keysym);
    void setCapsLock(bool locked);
    bool capsLocked() const;
    bool grabKeyboard();
    void ungrabKeyboard();
    // Grabs the key with these modifiers (X masks) on the root window; true when granted.
    bool grabKey(unsigned long keysym, unsigned modifiers);
    void ungrabKey(unsigned long keysym, unsigned modifiers);
    void activate(unsigned long window);
    // Moves the keyboard focus at once, as the window manager does when it activates a window.
    void focus(unsigned long window);
    unsigned long activeWindow() const;
    // The keyboard focus lies on the window or inside it.
    bool holdsFocus(unsigned long window) const;
    // Asks the window manager to activate the window, again while it is not (a busy window
    // manager may drop a request), until it is active and holds the keyboard focus, or the
    // time runs out. _NET_ACTIVE_WINDOW alone is not enough: the window manager updates it
    // only once it has handled a change of focus, so it may still name a window that lost it.
    bool waitActive(unsigned long window, int timeoutMs = 10000);
    // Waits until the window manager has handled what was sent to it so far (it answers a
    // frame extents request in turn). Changes of the keyboard mapping keep it busy for a while.
    bool waitWindowManagerIdle(int timeoutMs = 60000);
    // Key presses reaching the window from now on are counted (other clients still get them).
    void watchKeys(unsigned long window);
    int keysSeen();
    // What the window manager and the server say of a window: mapped and viewable, its
    // _NET_WM_STATE atoms by name, its top-left corner on the root window.
    bool isViewable(unsigned long window) const;
    QStringList netWmState(unsigned long window) const;
    QPoint rootPosition(unsigned long window) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Stops the window manager (scripts/with-services.sh names it in PARLAVOX_WM_PID) until thaw()
// or the end of the scope: what happens meanwhile waits for it, as for a window manager busy
// elsewhere.
class FrozenWindowManager {
public:
    FrozenWindowManager();
    ~FrozenWindowManager();
    bool frozen() const { return frozen_; }
    void thaw();

private:
    long pid_ = 0;
    bool frozen_ = false;
};

// The desktop as the test sees it through its own X connection: finds a top-level window by
// its title, reads where it is, clicks into it and turns the wheel over it with XTest, and asks
// the window manager to move or close it (as a title bar's buttons and drags do).
class TestDesktop {
public:
    TestDesktop();
    ~TestDesktop();
    // The client window with this exact title, or 0.
    unsigned long findWindow(const QString& title) const;
    // The window's inner area in root coordinates.
    QRect geometry(unsigned long window) const;
    void click(const QPoint& rootPoint);
    // One notch of the wheel, downwards, with the pointer at the point.
    void scrollDown(const QPoint& rootPoint);
    void moveResize(unsigned long window, const QRect& rect);
    void close(unsigned long window);
    // Asks the window manager to minimise the window, as its title bar's button does.
    void minimize(unsigned long window);
    // Drags the files from a client of the test's own and drops them on the window at the
    // point, as a file manager does (XDND, their URIs as "text/uri-list"); true once the
    // window has taken them and said it is finished.
    bool dropFiles(unsigned long window, const QPoint& rootPoint, const QStringList& paths, int timeoutMs = 20000);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace parlavox::testing
