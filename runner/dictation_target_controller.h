#pragma once

#include "app/core/async_mutex.h"
#include "runner/key_typer.h"
#include "runner/x11_display.h"
#include "runner/x11_event_barrier.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

namespace parlavox::runner {

// Captures the application in front when a dictation starts and later delivers text into it
// by pasting or typing. Deliveries run one at a time, asynchronously: the event loop keeps
// running (X11 clipboards are served from it). Without an X server every answer says so.
class DictationTargetController : public QObject {
    Q_OBJECT
public:
    // The timings, as fields so that tests and benchmarks can read them.
    // The window manager may take a moment under load: a second rather than a quarter.
    std::chrono::milliseconds activationTimeout{1000};
    std::chrono::milliseconds activationPoll{10};
    // How long held modifiers, and the hot key's own key, may take to be released before a
    // delivery gives up.
    std::chrono::milliseconds modifierTimeout{2000};
    // How long the target may take to fetch the pasted text.
    std::chrono::milliseconds pasteFetchTimeout{2000};
    // Before a keycode it was typed with is mapped anew or given back, the target shows it has
    // read those keys by answering a ping sent after them; this long at most.
    std::chrono::milliseconds targetAnswerTimeout{2000};
    // A target outside the ping protocol gets this long to handle a change of the keyboard
    // mapping before the keys that need it (nothing tells when it has). Paid only when new
    // slots are mapped, and a busy machine may not run the target for a while: a second.
    std::chrono::milliseconds keymapSettle{1000};
    // How long Qt may take to catch up with the clipboard's owner before a paste.
    std::chrono::milliseconds clipboardSyncTimeout{2000};
    // Quiet time after the target's last request for the pasted text before the user's
    // clipboard comes back.
    std::chrono::milliseconds pasteSettle{250};
    // Most characters typed between two checks of focus and grabs.
    int batchCharacters = 64;

    // display: none when X11 is unavailable.
    explicit DictationTargetController(X11Display* display, QObject* parent = nullptr);

    QVariantMap probe() const;
    bool requestAccessibility();
    // {"token", "appName", "title"}, or none when nothing else is in front.
    std::optional<QVariantMap> capture();
    bool isTargetValid(const QString& token) const;
    void release(const QString& token);
    // {"status", "appName", "mode"}, and "inserted", the number of characters typed, when
    // typing stopped part-way.
    QCoro::Task<QVariantMap> deliver(std::optional<QString> token, QString text, bool typeItOut);

    bool trusted() const;

    // Line feeds and tabs stay; every other control character goes.
    static QString withoutControlCharacters(const QString& text);

private:
    struct Target {
        XWindowId window = 0;
        std::optional<qint64> pid;
        std::optional<quint64> startTime;
        QString wmClass;
    };
    struct Resolved {
        XWindowId window = 0;
        QString appName;
    };

    QCoro::Task<QVariantMap> deliverNow(std::optional<QString> token, QString text, bool typeItOut);
    std::optional<Resolved> running(const QString& token) const;
    bool belongsToOtherProcess(XWindowId window) const;
    QCoro::Task<bool> activate(XWindowId window);
    QCoro::Task<bool> waitForModifierRelease();
    struct Typing {
        QString status;
        qsizetype typed = 0; // characters typed into the target
    };
    QCoro::Task<Typing> typeText(XWindowId window, QString appName, QString text);
    QCoro::Task<QString> pasteText(XWindowId window, QString appName, QString text);
    // Waits until the target shows it has handled every key event sent to it so far; false
    // when it cannot show it (outside the ping protocol) or did not in time.
    QCoro::Task<bool> waitForTargetToReadKeys(XWindowId window, QString appName);
    // Waits until the target has handled the change of the mapping just made: its answer to a
    // ping, else keymapSettle. False when a target in the protocol did not answer in time.
    QCoro::Task<bool> waitForTargetToCatchUp(XWindowId window, QString appName);
    QCoro::Task<bool> waitForPingAnswer(unsigned long serial, QString appName);
    // The status that stops a delivery now: the target lost the focus or another client
    // grabbed the keyboard; none when it may go on.
    std::optional<QString> interruption(XWindowId window) const;

    X11Display* display_;
    std::unique_ptr<X11EventBarrier> qtEvents_;
    // Kept between deliveries: the keycodes it mapped stay until a target has read their keys.
    std::unique_ptr<KeyTyper> typer_;
    core::AsyncMutex deliveries_;
    QHash<QString, Target> targets_;
    quint64 nextToken_ = 1;
    bool hasPrompted_ = false;
};

} // namespace parlavox::runner
