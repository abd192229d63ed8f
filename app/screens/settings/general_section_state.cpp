/*
 * Connects the general settings page to the app state, the settings service and the global hot-key
 * service. Getters read the current value at each call and setters hand the new one on, so the
 * section keeps no copy of a setting that could go stale. What it does store concerns the hot key:
 * the last problem reported, the open capture and whether the hot key is suspended. A capture runs
 * from captureHotkey, which suspends the hot key, to endCapture, which resumes it; the destructor
 * does the resume if the section goes first.
 */
#include "app/screens/settings/general_section_state.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/desktop/hotkey_key.h"
#include "app/kit/px_dialogs.h"
#include "app/screens/config_setting.h"
#include "app/screens/settings/settings_controller.h"

namespace parlavox::screens {

using application::AppConfig;
using application::AppState;

GeneralSectionState::GeneralSectionState(SettingsServices services, PageDialogs& dialogs, QObject* parent)
    : SettingsSectionState(std::move(services), {&AppState::appConfigChanged, &AppState::globalHotkeyChanged}, parent),
      dialogs_(dialogs)
{}

// Resumes directly instead of through endCapture, which would also emit a signal from a
// half-destroyed section. The capture object needs no delete here, because it is a child of this
// section.
GeneralSectionState::~GeneralSectionState()
{
    // The window closed with the capture dialog open: the hot key is resumed all the same.
    if (hotkeySuspended_)
        core::startDetached(services_.hotkeys.resume(), QStringLiteral("Resuming the global hot key"));
}

void GeneralSectionState::followHotkeyStatus()
{
    // Covers later changes only. The direct call below picks up a status the service already had
    // before this connection was made.
    connect(&services_.hotkeys, &desktop::GlobalHotkeyService::statusChanged, this,
            &GeneralSectionState::syncHotkeyProblem);
    syncHotkeyProblem();
}

void GeneralSectionState::syncHotkeyProblem()
{
    using S = desktop::GlobalHotkeyStatus;
    const S status = services_.hotkeys.status();
    // Every status outside these three counts as no problem. A change between two such statuses
    // therefore compares equal below and redraws nothing, while a change from taken to failed is
    // stored and announced.
    const std::optional<S> problem = status == S::taken || status == S::unregistrable || status == S::failed
        ? std::optional<S>(status)
        : std::nullopt;
    if (problem == hotkeyProblem_) return;
    hotkeyProblem_ = problem;
    emit changed();
}

QString GeneralSectionState::theme() const
{
    return core::enumName(services_.state.theme());
}

QVariantList GeneralSectionState::languages() const
{
    // Read once, before the loop, so all entries are compared with the same code. If the current
    // code is not in the list, no entry is marked as selected.
    const QString current = languageCode();
    QVariantList out;
    for (const auto& [code, name] : languageNames()) {
        out << QVariantMap{{QStringLiteral("code"), code},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("selected"), code == current}};
    }
    return out;
}

bool GeneralSectionState::askTitleOnCreate() const
{
    return services_.state.askTitleOnCreate();
}

bool GeneralSectionState::keepDataOnClose() const
{
    return configValue(services_.state, &AppConfig::keepDataOnClose);
}

bool GeneralSectionState::enableKeyboardShortcuts() const
{
    return services_.state.enableKeyboardShortcuts();
}

bool GeneralSectionState::showShortcutHints() const
{
    return services_.state.showShortcutHints();
}

bool GeneralSectionState::enableGlobalHotkey() const
{
    return services_.state.enableGlobalHotkey();
}

QString GeneralSectionState::hotkeyLabel() const
{
    return desktop::formatHotkeyChord(services_.state.globalHotkey());
}

QString GeneralSectionState::hotkeyProblemText() const
{
    if (!hotkeyProblem_) return {};
    using S = desktop::GlobalHotkeyStatus;
    // The last branch can stand for failed without testing it, because syncHotkeyProblem stores
    // only taken, unregistrable or failed. A new problem status added there needs its own text
    // here, or it will be described as a failure.
    const QString key = *hotkeyProblem_ == S::taken ? QStringLiteral("hotkeyTakenDescription")
        : *hotkeyProblem_ == S::unregistrable       ? QStringLiteral("hotkeyUnregistrableDescription")
                                                    : QStringLiteral("hotkeyFailedDescription");
    return textOf(key, {{QStringLiteral("chord"), hotkeyLabel()}});
}

QString GeneralSectionState::themeLabel(const QString& theme) const
{
    // The name is appended unchecked, so each theme name needs a text under this prefix: "dark"
    // would look up "settingsTheme_dark".
    return textOf(QStringLiteral("settingsTheme_") + theme);
}

void GeneralSectionState::setTheme(const QString& theme)
{
    application::AppController& app = services_.app;
    // The theme is written as a config field through the app controller, while the switches below
    // go through the settings service.
    saveNamedSetting<core::ParlavoxTheme>(
        theme, [&app](core::ParlavoxTheme value) { return app.setConfigField(&AppConfig::theme, value); },
        QStringLiteral("Saving the theme"));
}

void GeneralSectionState::setAskTitleOnCreate(bool ask)
{
    save(services_.settings.setAskTitleOnCreate(ask), QStringLiteral("Saving the title question"));
}

void GeneralSectionState::setKeepDataOnClose(bool keep)
{
    save(services_.settings.setKeepDataOnClose(keep), QStringLiteral("Saving the close policy"));
}

void GeneralSectionState::setEnableKeyboardShortcuts(bool enable)
{
    save(services_.settings.setEnableKeyboardShortcuts(enable), QStringLiteral("Saving the shortcuts switch"));
}

void GeneralSectionState::setShowShortcutHints(bool show)
{
    if (!enableKeyboardShortcuts()) return; // disabled while shortcuts are off
    save(services_.settings.setShowShortcutHints(show), QStringLiteral("Saving the shortcut hints"));
}

void GeneralSectionState::setEnableGlobalHotkey(bool enable)
{
    save(services_.settings.setEnableGlobalHotkey(enable), QStringLiteral("Saving the global hot-key switch"));
}

void GeneralSectionState::chooseLanguage(QQmlComponent* dialog, QQuickItem* context)
{
    kit::PxDialogRoute* route = dialogs_.track(
        kit::PxDialogs::openDialog(dialog, context, textOf(QStringLiteral("commonCancel"))));
    if (!route) return;
    // A cancelled dialog leaves the language alone, and so does a section that was given no
    // setLocale callback. With this as the context object, the connection ends if the section is
    // destroyed before the dialog.
    connect(route, &kit::PxDialogRoute::finished, this, [this](bool answered, const QVariant& value) {
        if (answered && services_.setLocale) services_.setLocale(value.toString());
    });
}

void GeneralSectionState::captureHotkey(QQmlComponent* dialog, QQuickItem* context)
{
    // One capture at a time: a second call would overwrite capture_ while the first dialog is
    // still using it.
    if (capture_) return;
    // Suspended first, so that pressing the current chord in the dialog starts no dictation.
    hotkeySuspended_ = true;
    core::startDetached(services_.hotkeys.suspend(), QStringLiteral("Suspending the global hot key"));
    // Created before the dialog opens and announced at once, so the dialog can already read
    // hotkeyCapture while it is being built. It starts from the stored chord, which the preview
    // shows until a key is pressed.
    capture_ = new HotkeyCaptureDialogState(services_.state.globalHotkey(), this);
    emit hotkeyCaptureChanged();
    kit::PxDialogRoute* route = dialogs_.track(
        kit::PxDialogs::openDialog(dialog, context, textOf(QStringLiteral("commonCancel"))));
    // With no dialog there will be no finished or destroyed signal, so the suspension has to be
    // undone here.
    if (!route) {
        endCapture(std::nullopt);
        return;
    }
    connect(route, &kit::PxDialogRoute::finished, this, [this](bool answered, const QVariant&) {
        // canConfirm is tested again on this side, so a dialog that answers with an unsupported or
        // refused chord saves nothing and counts as a cancel.
        endCapture(answered && capture_ && capture_->canConfirm() ? capture_->candidate() : std::nullopt);
    });
    // A dialog torn down without finishing (its window closed) still ends the capture.
    connect(route, &QObject::destroyed, this, [this] { endCapture(std::nullopt); });
}

void GeneralSectionState::endCapture(std::optional<core::HotkeyChord> chosen)
{
    // The flag marks a capture still to be ended. Once finished has cleared it, a following call
    // from destroyed returns here and neither saves nor resumes a second time.
    if (!hotkeySuspended_) return;
    hotkeySuspended_ = false;
    // Without a chosen chord the stored hot key stays as it was; the resume below is needed either
    // way.
    if (chosen) save(services_.settings.setGlobalHotkey(*chosen), QStringLiteral("Saving the hot key"));
    core::startDetached(services_.hotkeys.resume(), QStringLiteral("Resuming the global hot key"));
    // Deletion is deferred because this can run inside a signal of the dialog, whose bindings may
    // still point at the object. Clearing the pointer and emitting lets them read null before it
    // is gone.
    if (capture_) capture_->deleteLater();
    capture_ = nullptr;
    emit hotkeyCaptureChanged();
}

} // namespace parlavox::screens
