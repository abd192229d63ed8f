#pragma once

#include "runner/x11_display.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace parlavox::runner {

// The system-wide chord: a passive grab of its key on the root window, once per combination
// of the lock modifiers (Caps Lock, Num Lock) so that they never stop it. At most one chord
// is registered; each press of it (not the auto-repeat of a held key) runs onPressed.
class GlobalHotkeyController : public QObject {
    Q_OBJECT
public:
    // The App's modifier flags.
    struct Modifiers {
        bool control = false;
        bool alt = false;
        bool shift = false;
        bool meta = false;
    };

    explicit GlobalHotkeyController(X11Display* display, QObject* parent = nullptr);
    ~GlobalHotkeyController() override;

    // "registered", "taken" (another client holds the chord; nothing of it stays grabbed),
    // "failed" (no key for the keysym) or "unsupported" (no X server).
    QString registerChord(XKeySym keysym, Modifiers modifiers);
    void unregisterChord();
    bool isRegistered() const { return keycode_ != 0; }

    std::function<void()> onPressed;

private:
    void handleKey(bool pressed, unsigned keycode, unsigned state);
    QVector<unsigned> lockVariants() const;

    X11Display* display_;
    unsigned keycode_ = 0;
    unsigned modifiers_ = 0;
    bool held_ = false;
};

} // namespace parlavox::runner
