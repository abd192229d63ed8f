#pragma once

#include "support/async.h"
#include "target_app.h"

#include <QPoint>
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
    unsigned long activeWindow() const;
    bool waitActive(unsigned long window, int timeoutMs = 5000);
    // What the window manager and the server say of a window: mapped and viewable, its
    // _NET_WM_STATE atoms by name, its top-left corner on the root window.
    bool isViewable(unsigned long window) const;
    QStringList netWmState(unsigned long window) const;
    QPoint rootPosition(unsigned long window) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace parlavox::testing
