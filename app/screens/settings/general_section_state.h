#pragma once

#include "app/core/hotkey_chord.h"
#include "app/desktop/global_hotkey_status.h"
#include "app/screens/page_dialogs.h"
#include "app/screens/settings/hotkey_capture_dialog_state.h"
#include "app/screens/settings/settings_section_state.h"

#include <QPointer>
#include <QVariantList>

#include <optional>

#include <QQmlComponent>
#include <QQuickItem>

namespace parlavox::screens {

// The general section: theme, interface language, the title question, data on close, the
// window's keyboard shortcuts and the global hot key with the reason it fails to register.
class GeneralSectionState : public parlavox::screens::SettingsSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    Q_PROPERTY(bool askTitleOnCreate READ askTitleOnCreate NOTIFY changed)
    Q_PROPERTY(bool keepDataOnClose READ keepDataOnClose NOTIFY changed)
    Q_PROPERTY(bool enableKeyboardShortcuts READ enableKeyboardShortcuts NOTIFY changed)
    Q_PROPERTY(bool showShortcutHints READ showShortcutHints NOTIFY changed)
    Q_PROPERTY(bool enableGlobalHotkey READ enableGlobalHotkey NOTIFY changed)
    Q_PROPERTY(QString hotkeyLabel READ hotkeyLabel NOTIFY changed)
    Q_PROPERTY(QString hotkeyProblemText READ hotkeyProblemText NOTIFY changed)
    Q_PROPERTY(
        parlavox::screens::HotkeyCaptureDialogState* hotkeyCapture READ hotkeyCapture NOTIFY hotkeyCaptureChanged)

public:
    // `dialogs`: the window's open dialogs (the language and hot-key dialogs join them).
    GeneralSectionState(SettingsServices services, PageDialogs& dialogs, QObject* parent = nullptr);
    // A capture dialog still open (the window closed under it) resumes the global hot key.
    ~GeneralSectionState() override;

    // Keeps the problem banner in step with the hot-key service's status (once, when the
    // window's body starts).
    void followHotkeyStatus();

    QString theme() const;
    using SettingsSectionState::languageName;
    // {code, name, selected} per interface language.
    QVariantList languages() const;
    bool askTitleOnCreate() const;
    bool keepDataOnClose() const;
    bool enableKeyboardShortcuts() const;
    bool showShortcutHints() const;
    bool enableGlobalHotkey() const;
    QString hotkeyLabel() const;
    // Only taken, unregistrable or failed; none otherwise.
    std::optional<desktop::GlobalHotkeyStatus> hotkeyProblem() const { return hotkeyProblem_; }
    QString hotkeyProblemText() const;
    HotkeyCaptureDialogState* hotkeyCapture() const { return capture_; }

    Q_INVOKABLE QString themeLabel(const QString& theme) const;
    Q_INVOKABLE void setTheme(const QString& theme);
    Q_INVOKABLE void setAskTitleOnCreate(bool ask);
    Q_INVOKABLE void setKeepDataOnClose(bool keep);
    Q_INVOKABLE void setEnableKeyboardShortcuts(bool enable);
    Q_INVOKABLE void setShowShortcutHints(bool show);
    Q_INVOKABLE void setEnableGlobalHotkey(bool enable);

    // The language dialog: the chosen code becomes the interface language.
    Q_INVOKABLE void chooseLanguage(QQmlComponent* dialog, QQuickItem* context);
    // The hot-key capture: the global hot key is suspended while the dialog is open and resumed
    // however it ends (confirm, cancel, Escape, a click outside, the window closing).
    Q_INVOKABLE void captureHotkey(QQmlComponent* dialog, QQuickItem* context);

signals:
    void hotkeyCaptureChanged();

private:
    void syncHotkeyProblem();
    void endCapture(std::optional<core::HotkeyChord> chosen);

    PageDialogs& dialogs_;
    std::optional<desktop::GlobalHotkeyStatus> hotkeyProblem_;
    QPointer<HotkeyCaptureDialogState> capture_;
    bool hotkeySuspended_ = false;
};

} // namespace parlavox::screens
