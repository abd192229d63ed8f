#pragma once

#include "support/async.h"
#include "target_app.h"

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

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace parlavox::testing
