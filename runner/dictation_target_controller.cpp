#include "runner/dictation_target_controller.h"

#include "runner/clipboard_lease.h"
#include "runner/key_typer.h"
#include "runner/process_identity.h"
#include "runner/runner_log.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <exception>

#include <X11/keysym.h>

namespace parlavox::runner {

namespace {

const QString tokenPrefix = QStringLiteral("x11:");

QVariantMap outcome(const QString& status, const QString& appName, bool typeItOut)
{
    return {{QStringLiteral("status"), status},
            {QStringLiteral("appName"), appName},
            {QStringLiteral("mode"), typeItOut ? QStringLiteral("keystrokes") : QStringLiteral("paste")}};
}

QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace

DictationTargetController::DictationTargetController(X11Display* display, QObject* parent)
    : QObject(parent), display_(display)
{}

bool DictationTargetController::trusted() const
{
    return display_ && display_->hasXTest();
}

QVariantMap DictationTargetController::probe() const
{
    return {{QStringLiteral("supported"), display_ != nullptr},
            {QStringLiteral("trusted"), trusted()},
            {QStringLiteral("canPrompt"), display_ != nullptr && !trusted() && !hasPrompted_}};
}

bool DictationTargetController::requestAccessibility()
{
    // X11 has no permission to ask for: synthetic input is allowed wherever XTest exists.
    hasPrompted_ = true;
    return trusted();
}

bool DictationTargetController::belongsToOtherProcess(XWindowId window) const
{
    const auto pid = display_->windowPid(window);
    return !pid || *pid != QCoreApplication::applicationPid();
}

std::optional<QVariantMap> DictationTargetController::capture()
{
    if (!display_) return std::nullopt;
    // The window the user types into: the text goes there and nowhere else.
    const XWindowId window = display_->focusedWindow();
    if (window == 0 || !belongsToOtherProcess(window)) return std::nullopt;
    Target target;
    target.window = window;
    target.pid = display_->windowPid(window);
    if (target.pid) target.startTime = processStartTime(*target.pid);
    target.wmClass = display_->windowClass(window);
    const QString token = tokenPrefix + QString::number(nextToken_++);
    targets_.insert(token, target);
    return QVariantMap{{QStringLiteral("token"), token},
                       {QStringLiteral("appName"), target.wmClass},
                       {QStringLiteral("title"), QString()}};
}

std::optional<DictationTargetController::Resolved> DictationTargetController::running(const QString& token) const
{
    if (!display_) return std::nullopt;
    const auto found = targets_.constFind(token);
    if (found == targets_.cend()) return std::nullopt;
    const Target& target = *found;
    // The same process: its id and its start time (an id can be reused by a new process).
    if (target.pid && (!target.startTime || processStartTime(*target.pid) != target.startTime)) return std::nullopt;
    auto sameApplication = [&](XWindowId window) {
        if (!display_->windowExists(window) || display_->windowClass(window) != target.wmClass) return false;
        return !target.pid || display_->windowPid(window) == target.pid;
    };
    if (sameApplication(target.window)) return Resolved{target.window, target.wmClass};
    // The captured window closed: another window of the same process, the topmost first.
    if (!target.pid) return std::nullopt;
    const QVector<XWindowId> windows = display_->clientWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (sameApplication(*it)) return Resolved{*it, target.wmClass};
    }
    return std::nullopt;
}

bool DictationTargetController::isTargetValid(const QString& token) const
{
    return running(token).has_value();
}

void DictationTargetController::release(const QString& token)
{
    targets_.remove(token);
}

QString DictationTargetController::withoutControlCharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\n' || unit == u'\t' || !(unit < 0x20 || (unit >= 0x7f && unit < 0xa0))) kept += c;
    }
    return kept;
}

QCoro::Task<QVariantMap> DictationTargetController::deliver(std::optional<QString> token, QString text, bool typeItOut)
{
    QCoro::Task<> entering = deliveries_.lock();
    co_await entering;
    core::AsyncMutexGuard guard(deliveries_);
    QVariantMap result;
    try {
        auto delivering = deliverNow(std::move(token), std::move(text), typeItOut);
        result = co_await delivering;
    } catch (const std::exception& e) {
        qCWarning(runnerLog).noquote() << "Parlavox: the delivery failed:" << e.what();
        result = outcome(QStringLiteral("failed"), QString(), typeItOut);
    }
    co_return result;
}

QCoro::Task<QVariantMap> DictationTargetController::deliverNow(std::optional<QString> token, QString text,
                                                               bool typeItOut)
{
    text = withoutControlCharacters(text);
    if (text.isEmpty()) co_return outcome(QStringLiteral("noTarget"), QString(), typeItOut);
    if (!trusted()) co_return outcome(QStringLiteral("notTrusted"), QString(), typeItOut);
    if (display_->keyboardGrabbedByOther()) co_return outcome(QStringLiteral("secureInput"), QString(), typeItOut);

    Resolved target;
    if (token) {
        const auto found = running(*token);
        if (!found) co_return outcome(QStringLiteral("targetGone"), QString(), typeItOut);
        target = *found;
    } else {
        const XWindowId window = display_->focusedWindow();
        if (window == 0 || !belongsToOtherProcess(window)) {
            co_return outcome(QStringLiteral("noTarget"), QString(), typeItOut);
        }
        target = Resolved{window, display_->windowClass(window)};
    }

    auto activating = activate(target.window);
    const bool active = co_await activating;
    if (!active) co_return outcome(QStringLiteral("foregroundDenied"), target.appName, typeItOut);

    auto waiting = waitForModifierRelease();
    const bool released = co_await waiting;
    if (!released) {
        qCWarning(runnerLog).noquote() << "Parlavox: modifier keys stayed held; nothing was delivered to"
                                       << target.appName;
        co_return outcome(QStringLiteral("failed"), target.appName, typeItOut);
    }

    // Caps Lock would turn typed letters and the paste chord into others: off for the delivery.
    const bool capsLocked = display_->keyboardState().capsLocked;
    if (capsLocked) display_->setCapsLock(false);
    QString status;
    qsizetype typed = 0;
    std::exception_ptr failure;
    try {
        if (typeItOut) {
            auto typing = typeText(target.window, target.appName, text);
            const Typing done = co_await typing;
            status = done.status;
            typed = done.typed;
        } else {
            auto pasting = pasteText(target.window, target.appName, text);
            status = co_await pasting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (capsLocked) display_->setCapsLock(true);
    if (failure) std::rethrow_exception(failure);
    QVariantMap result = outcome(status, target.appName, typeItOut);
    // Typing stopped part-way: the target holds the text's first characters.
    if (status != QLatin1String("delivered") && typed > 0) result.insert(QStringLiteral("inserted"), typed);
    co_return result;
}

QCoro::Task<bool> DictationTargetController::activate(XWindowId window)
{
    // The keys go where the focus is: a target that holds it is never refused, even while the
    // window manager, busy (a new keyboard layout keeps it so for a while), still names
    // another window active.
    if (display_->hasFocus(window)) co_return true;
    // Asked even when _NET_ACTIVE_WINDOW names the target: the window manager updates it only
    // once it has handled a change of focus, so it may still name the target after the focus
    // has moved on, and nothing would bring the focus back.
    display_->requestActivation(window);
    QElapsedTimer elapsed;
    elapsed.start();
    while (std::chrono::milliseconds(elapsed.elapsed()) < activationTimeout) {
        if (display_->hasFocus(window)) co_return true;
        auto polling = pause(activationPoll);
        co_await polling;
    }
    co_return display_->hasFocus(window);
}

QCoro::Task<bool> DictationTargetController::waitForModifierRelease()
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The hot key that stopped the take may still be down: until its release, the keys sent
    // would come back to its grab.
    while (display_->keyboardState().pressedModifiers != 0 || display_->holdsGrabbedKey()) {
        if (std::chrono::milliseconds(elapsed.elapsed()) >= modifierTimeout) co_return false;
        auto polling = pause(std::chrono::milliseconds(20));
        co_await polling;
    }
    co_return true;
}

std::optional<QString> DictationTargetController::interruption(XWindowId window) const
{
    if (!display_->hasFocus(window)) return QStringLiteral("foregroundDenied");
    if (display_->keyboardGrabbedByOther()) return QStringLiteral("secureInput");
    return std::nullopt;
}

QCoro::Task<DictationTargetController::Typing> DictationTargetController::typeText(XWindowId window, QString appName,
                                                                                   QString text)
{
    const std::u32string characters = text.toStdU32String();
    if (!typer_) typer_ = std::make_unique<KeyTyper>(*display_);
    KeyTyper& typer = *typer_;
    typer.beginDelivery();
    size_t typed = 0;
    QString status = QStringLiteral("delivered");
    while (typed < characters.size()) {
        if (const auto stop = interruption(window)) {
            status = *stop;
            break;
        }
        const KeyTyper::Batch batch = typer.plan(characters, typed, batchCharacters);
        if (batch.strokes.isEmpty()) {
            if (!batch.waitsForRead) {
                status = QStringLiteral("failed");
                break;
            }
            // Every spare keycode holds a character the target may not have read yet: one
            // of them changes only once the target shows it has read them.
            auto reading = waitForTargetToReadKeys(window, appName);
            const bool read = co_await reading;
            if (!read) {
                qCWarning(runnerLog).noquote()
                    << QStringLiteral("Parlavox: %1 cannot confirm it has read the keys typed so far; typing more "
                                      "would need their keycodes.")
                           .arg(appName);
                status = QStringLiteral("failed");
                break;
            }
            typer.confirmRead();
            continue;
        }
        if (!batch.remaps.isEmpty()) {
            typer.applyRemaps(batch);
            // A target may translate keys as it reads them, before it handles a change of the
            // mapping read with them: the keys of new slots wait until it has handled it.
            auto settling = waitForTargetToCatchUp(window, appName);
            const bool caughtUp = co_await settling;
            if (!caughtUp) {
                status = QStringLiteral("failed");
                break;
            }
            if (const auto stop = interruption(window)) {
                status = *stop;
                break;
            }
        }
        typer.type(batch);
        typed += batch.strokes.size();
        // Let the event loop run between batches.
        auto yielding = pause(std::chrono::milliseconds(0));
        co_await yielding;
    }
    // The slots stay mapped: a later delivery uses them again without a change of the mapping,
    // and a target still reading these keys reads them right.
    if (status != QLatin1String("delivered")) {
        qCWarning(runnerLog).noquote() << QStringLiteral(
                                              "Parlavox: typing into %1 stopped (%2) after %3 of %4 characters.")
                                              .arg(appName, status)
                                              .arg(typed)
                                              .arg(characters.size());
    }
    co_return Typing{status, static_cast<qsizetype>(typed)};
}

QCoro::Task<bool> DictationTargetController::waitForTargetToCatchUp(XWindowId window, QString appName)
{
    const std::optional<unsigned long> serial = display_->ping(window);
    if (serial) {
        auto answering = waitForPingAnswer(*serial, appName);
        co_return co_await answering;
    }
    // Outside the protocol nothing tells when the target has handled the change: it gets a
    // moment before the keys that need it.
    auto settling = pause(keymapSettle);
    co_await settling;
    co_return true;
}

QCoro::Task<bool> DictationTargetController::waitForTargetToReadKeys(XWindowId window, QString appName)
{
    // The keys were typed on this connection and the server has handled them (KeyTyper syncs),
    // so the ping reaches the target after them. A target outside the protocol gives no sign.
    const std::optional<unsigned long> serial = display_->ping(window);
    if (!serial) co_return false;
    auto answering = waitForPingAnswer(*serial, appName);
    co_return co_await answering;
}

QCoro::Task<bool> DictationTargetController::waitForPingAnswer(unsigned long serial, QString appName)
{
    auto answered = std::make_shared<bool>(false);
    const QMetaObject::Connection listening = connect(display_, &X11Display::pingAnswered, this,
                                                      [answered, expected = serial](unsigned long got) {
                                                          if (got == expected) *answered = true;
                                                      });
    QElapsedTimer elapsed;
    elapsed.start();
    while (!*answered) {
        const auto left = targetAnswerTimeout - std::chrono::milliseconds(elapsed.elapsed());
        if (left.count() <= 0) break;
        auto waiting = qCoro(display_, &X11Display::pingAnswered, left);
        co_await waiting;
    }
    disconnect(listening);
    if (!*answered) {
        qCWarning(runnerLog).noquote() << QStringLiteral("Parlavox: %1 did not answer a ping within %2 ms.")
                                              .arg(appName)
                                              .arg(targetAnswerTimeout.count());
    }
    co_return *answered;
}

QCoro::Task<QString> DictationTargetController::pasteText(XWindowId window, QString appName, QString text)
{
    // Qt answers for the clipboard from what it has handled of the server's events: a change of
    // owner it has not seen yet would make it hand back stale formats as the user's.
    if (!qtEvents_) qtEvents_ = std::make_unique<X11EventBarrier>();
    auto catchingUp = qtEvents_->pass(clipboardSyncTimeout);
    const bool caughtUp = co_await catchingUp;
    if (!caughtUp) {
        qCWarning(runnerLog).noquote() << QStringLiteral("Parlavox: the clipboard state did not settle within %1 ms.")
                                              .arg(clipboardSyncTimeout.count());
        co_return QStringLiteral("failed");
    }
    ClipboardLease lease;
    if (!lease.lend(text)) {
        lease.restore();
        co_return QStringLiteral("clipboardBusy");
    }
    if (lease.droppedFormats() > 0) {
        qCWarning(runnerLog).noquote()
            << QStringLiteral("Parlavox: %1 clipboard format(s) too large to keep will not be restored.")
                   .arg(lease.droppedFormats());
    }
    // Each request of the target for the text restarts the quiet period after which the
    // user's clipboard comes back (a reader may ask several times, in several encodings).
    auto fetches = std::make_shared<int>(0);
    QObject::connect(lease.lent(), &DeliveryMimeData::textFetched, this, [fetches] { ++*fetches; });
    if (const auto stop = interruption(window)) {
        qCWarning(runnerLog).noquote()
            << QStringLiteral("Parlavox: paste into %1 stopped (%2) before the chord.").arg(appName, *stop);
        co_return *stop;
    }
    if (!typer_) typer_ = std::make_unique<KeyTyper>(*display_);
    typer_->beginDelivery();
    if (!typer_->typeWithControl(XK_v)) co_return QStringLiteral("failed");
    // The target asks for the text from our event loop; the user's data goes back after that.
    QElapsedTimer elapsed;
    elapsed.start();
    while (*fetches == 0 && std::chrono::milliseconds(elapsed.elapsed()) < pasteFetchTimeout) {
        auto polling = pause(std::chrono::milliseconds(5));
        co_await polling;
    }
    if (*fetches == 0) {
        qCWarning(runnerLog).noquote() << QStringLiteral("Parlavox: %1 did not take the pasted text within %2 ms.")
                                              .arg(appName)
                                              .arg(pasteFetchTimeout.count());
        co_return QStringLiteral("failed");
    }
    for (int seen = -1; seen != *fetches;) {
        seen = *fetches;
        auto settling = pause(pasteSettle);
        co_await settling;
    }
    co_return QStringLiteral("delivered");
}

} // namespace parlavox::runner
