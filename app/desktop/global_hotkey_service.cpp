/*
 * Links three things: the hot key settings, the Runner's registration and the dictation toggle.
 * Start installs the press handler and a reaction to the settings, then registers; later changes,
 * and the last resume after a suspension, go through applyRegistration again. Its outcome lands in
 * the status property, and the failures worth telling become notices. A press runs the toggle,
 * with a busy flag that admits one at a time.
 */
#include "app/desktop/global_hotkey_service.h"

#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/desktop/dictation_toggle.h"
#include "app/desktop/global_hotkey_client.h"
#include "app/desktop/hotkey_key.h"

#include <exception>
#include <utility>

namespace parlavox::desktop {

namespace {
const QString errorTitleKey = QStringLiteral("hotkeyErrorTitle");

QString failureDescriptionKey(GlobalHotkeyStatus status)
{
    switch (status) {
    case GlobalHotkeyStatus::taken: return QStringLiteral("hotkeyTakenDescription");
    case GlobalHotkeyStatus::unregistrable: return QStringLiteral("hotkeyUnregistrableDescription");
    // Covers failed; applyRegistration asks for a key only for taken, unregistrable and failed.
    default: return QStringLiteral("hotkeyFailedDescription");
    }
}

} // namespace

GlobalHotkeyService::GlobalHotkeyService(Settings settings, GlobalHotkeyClient& client, DictationToggle& dictation,
                                         core::AppNotices& notices, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), client_(client), dictation_(dictation), notices_(notices)
{}

QCoro::Task<> GlobalHotkeyService::start(std::function<std::optional<QString>()> languageProvider,
                                         std::function<std::optional<QString>()> defaultTitleProvider,
                                         std::function<void()> onRecordingStarted, std::function<void(QString)> onError)
{
    languageProvider_ = std::move(languageProvider);
    defaultTitleProvider_ = std::move(defaultTitleProvider);
    onRecordingStarted_ = std::move(onRecordingStarted);
    onError_ = std::move(onError);
    // The handler captures this, which is why dispose has to remove it.
    client_.setGlobalHotkeyHandler([this] { handlePressed(); });
    auto enabled = settings_.enabled;
    auto chord = settings_.chord;
    // Both settings are read into one pair, so a change of either one leads to a new registration.
    // The task returned by applyRegistration is not awaited there.
    reaction([enabled, chord] { return std::pair<bool, core::HotkeyChord>(enabled.value(), chord.value()); },
             [this](const std::pair<bool, core::HotkeyChord>&) { applyRegistration(); });
    auto applying = applyRegistration();
    co_await applying;
}

QCoro::Task<> GlobalHotkeyService::applyRegistration()
{
    if (suspendCount_ > 0 || disposed_) co_return;
    if (!settings_.enabled.value()) {
        auto unregistering = client_.unregisterGlobalHotkey();
        co_await unregistering;
        status_.setValue(GlobalHotkeyStatus::idle);
        co_return;
    }
    // Copied before the suspension, so the log and the notice name the chord that was sent even if
    // the setting changes meanwhile.
    const core::HotkeyChord chord = settings_.chord.value();
    auto registering = client_.registerGlobalHotkey(chord);
    const GlobalHotkeyStatus result = co_await registering;
    // dispose may have run while the reply was pending; status and notices are then left alone.
    if (disposed_) co_return;
    status_.setValue(result);
    const QString text = formatHotkeyChord(chord);
    switch (result) {
    case GlobalHotkeyStatus::registered:
        core::AppLogger::instance().info(QStringLiteral("Global hotkey registered: ") + text);
        break;
    case GlobalHotkeyStatus::unsupported:
    // No notice for these two: the user can't cure an unsupported platform by choosing another
    // chord.
    case GlobalHotkeyStatus::idle: break;
    case GlobalHotkeyStatus::taken:
    case GlobalHotkeyStatus::unregistrable:
    case GlobalHotkeyStatus::failed:
        core::AppLogger::instance().warning(QStringLiteral("Global hotkey ") + text
                                            + QStringLiteral(" not registered: ") + globalHotkeyStatusName(result));
        notices_.pushError(errorTitleKey, failureDescriptionKey(result), {{QStringLiteral("chord"), text}});
        break;
    }
}

QCoro::Task<> GlobalHotkeyService::handlePressed()
{
    // A press during a running toggle is dropped, not queued.
    if (busy_) co_return;
    busy_ = true;
    try {
        // Read before the toggle, which changes this state. Afterwards it could no longer tell a
        // started take from a stopped one, and onRecordingStarted_ must run only for a start.
        const bool willStart = !dictation_.hasTakeInProgress();
        const QString language =
            (languageProvider_ ? languageProvider_() : std::nullopt).value_or(QStringLiteral("fr"));
        const QString title = (defaultTitleProvider_ ? defaultTitleProvider_() : std::nullopt).value_or(QString());
        auto toggling = dictation_.toggle(language, title);
        const std::optional<QString> errorKey = co_await toggling;
        if (errorKey) {
            reportError(*errorKey);
        } else if (willStart && onRecordingStarted_) {
            onRecordingStarted_();
        }
    } catch (...) {
        core::AppLogger::instance().error(QStringLiteral("Global hotkey toggle failed"),
                                          core::failureText(std::current_exception()));
        reportError(QStringLiteral("errorRecordingUnknownDescription"));
    }
    // Reached after a normal toggle and after a caught exception; left at true, it would make the
    // service ignore later presses.
    busy_ = false;
}

void GlobalHotkeyService::reportError(const QString& descriptionKey)
{
    if (onError_) onError_(descriptionKey);
    notices_.pushError(errorTitleKey, descriptionKey);
}

QCoro::Task<> GlobalHotkeyService::suspend()
{
    // The count rises before the first suspension point, so applyRegistration already returns
    // early while the unregistering is pending. Only the step from 0 to 1 calls the Runner.
    if (++suspendCount_ != 1) co_return;
    auto unregistering = client_.unregisterGlobalHotkey();
    co_await unregistering;
    status_.setValue(GlobalHotkeyStatus::idle);
}

QCoro::Task<> GlobalHotkeyService::resume()
{
    if (suspendCount_ == 0) co_return;
    // After two suspends the first resume goes from 2 to 1 and stops here; the second reaches 0
    // and registers with the settings as they are then. A surplus resume is ignored above, so the
    // count stays at 0 or more.
    if (--suspendCount_ != 0) co_return;
    auto applying = applyRegistration();
    co_await applying;
}

void GlobalHotkeyService::dispose()
{
    if (disposed_) return;
    // Set first, so a registration still waiting for its reply ends without touching the status.
    disposed_ = true;
    client_.setGlobalHotkeyHandler({});
    client_.unregisterGlobalHotkey();
    ReactiveController::dispose();
}

} // namespace parlavox::desktop
