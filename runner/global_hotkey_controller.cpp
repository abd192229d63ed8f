/*
 * Holds one system-wide key chord through X11 key grabs on the root window and calls onPressed
 * once per press. registerChord first drops the previous chord, then grabs the new one under each
 * combination of the lock keys. X11Display delivers key events to handleKey, which compares them
 * with the stored keycode and modifiers; a keycode of 0 means that no chord is held.
 */
#include "runner/global_hotkey_controller.h"

#include "runner/runner_log.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace parlavox::runner {

namespace {
// The modifiers a chord can be made of. Caps Lock and the usual Num Lock bit are absent, so their
// state does not affect the comparison in handleKey.
constexpr unsigned chordModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
} // namespace

GlobalHotkeyController::GlobalHotkeyController(X11Display* display, QObject* parent)
    : QObject(parent), display_(display)
{
    if (display_) connect(display_, &X11Display::keyEvent, this, &GlobalHotkeyController::handleKey);
}

GlobalHotkeyController::~GlobalHotkeyController()
{
    // Uses display_, which therefore has to outlive this object when it is set.
    unregisterChord();
}

// X matches a grab against the exact modifier state, so a chord grabbed once would go dead with
// Caps Lock on. With Num Lock on modifier 4 the variants are 0, 2, 16 and 18.
QVector<unsigned> GlobalHotkeyController::lockVariants() const
{
    // Num Lock is whichever modifier its key is mapped to.
    unsigned numLock = 0;
    Display* dpy = display_->handle();
    const KeyCode numLockKeycode = XKeysymToKeycode(dpy, XK_Num_Lock);
    if (XModifierKeymap* map = XGetModifierMapping(dpy)) {
        // The map has eight rows of max_keypermod keycodes, with unused places set to 0. Without
        // the test for 0, a keyboard lacking Num Lock would match those places.
        for (int modifier = 0; modifier < 8 && numLockKeycode != 0; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (map->modifiermap[modifier * map->max_keypermod + i] == numLockKeycode) numLock = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
    }
    QVector<unsigned> variants{0, LockMask};
    if (numLock != 0 && numLock != LockMask) variants << numLock << (numLock | LockMask);
    return variants;
}

QString GlobalHotkeyController::registerChord(XKeySym keysym, Modifiers modifiers)
{
    // Comes first, so the old chord is gone even when the new one fails.
    unregisterChord();
    if (!display_) return QStringLiteral("unsupported");
    Display* dpy = display_->handle();
    const KeyCode keycode = keysym == 0 ? 0 : XKeysymToKeycode(dpy, keysym);
    if (keycode == 0) return QStringLiteral("failed");
    unsigned mask = 0;
    if (modifiers.control) mask |= ControlMask;
    if (modifiers.alt) mask |= Mod1Mask;
    if (modifiers.shift) mask |= ShiftMask;
    if (modifiers.meta) mask |= Mod4Mask;

    const QVector<unsigned> variants = lockVariants();
    int error = 0;
    for (unsigned variant : variants) {
        // X reports a refused grab as an asynchronous error, not as a return value, hence the trap
        // around each request.
        error = display_->trapErrors(
            [&] { XGrabKey(dpy, keycode, mask | variant, display_->root(), False, GrabModeAsync, GrabModeAsync); });
        if (error != 0) break;
    }
    if (error != 0) {
        // Release what did succeed: a chord is held whole or not at all.
        for (unsigned variant : variants) XUngrabKey(dpy, keycode, mask | variant, display_->root());
        XSync(dpy, False);
        qCWarning(runnerLog).noquote() << "Parlavox: the hot key is held by another application (X error" << error
                                       << ").";
        // BadAccess is X's answer when another client already grabbed the same key and modifiers.
        return error == BadAccess ? QStringLiteral("taken") : QStringLiteral("failed");
    }
    // Stored only once all grabs hold; after a failure keycode_ is still 0 and handleKey ignores
    // every key.
    keycode_ = keycode;
    modifiers_ = mask;
    held_ = false;
    return QStringLiteral("registered");
}

void GlobalHotkeyController::unregisterChord()
{
    if (keycode_ == 0 || !display_) return;
    Display* dpy = display_->handle();
    for (unsigned variant : lockVariants()) XUngrabKey(dpy, keycode_, modifiers_ | variant, display_->root());
    XSync(dpy, False);
    keycode_ = 0;
    modifiers_ = 0;
    held_ = false;
}

void GlobalHotkeyController::handleKey(bool pressed, unsigned keycode, unsigned state)
{
    if (keycode_ == 0 || keycode != keycode_) return;
    // Handled before the modifiers are compared: Control may be let go before the key, and the
    // release must still clear held_.
    if (!pressed) {
        held_ = false;
        return;
    }
    // Extra lock bits drop out: Control+Shift with Num Lock on bit 16 arrives as 21, and the mask
    // leaves 5. An additional Alt would remain and be refused.
    if ((state & chordModifierMask) != modifiers_) return;
    // A held key repeats its press: only the first one counts.
    if (held_) return;
    held_ = true;
    if (onPressed) onPressed();
}

} // namespace parlavox::runner
