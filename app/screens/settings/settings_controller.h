#pragma once

#include "app/core/hotkey_chord.h"
#include "app/core/reactive_controller.h"
#include "app/core/settings_enums.h"

#include <QCoroTask>
#include <QObject>

namespace parlavox::application {
class AppController;
}

namespace parlavox::screens {

// What the settings window changes: one setting per operation, each forwarded to the
// application controller's setter, which rewrites the stored record one change at a time.
class SettingsController : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    explicit SettingsController(application::AppController& app, QObject* parent = nullptr);

    QCoro::Task<> setInterfaceSize(core::InterfaceSize size);
    QCoro::Task<> setKeepDataOnClose(bool keep);
    QCoro::Task<> setUseOverlayMode(bool use);
    QCoro::Task<> setOverlayAppSwitchPolicy(core::OverlayAppSwitchPolicy policy);
    QCoro::Task<> setInsertIntoActiveApp(bool insert);
    QCoro::Task<> setDictationTargetPolicy(core::DictationTargetPolicy policy);
    QCoro::Task<> setDictationDeliveryMode(core::DictationDeliveryMode mode);
    QCoro::Task<> setFormatDictationInsertion(bool format);
    QCoro::Task<> setDictationFormattingMode(core::ReportFormattingMode mode);
    QCoro::Task<> setEnableKeyboardShortcuts(bool enable);
    QCoro::Task<> setShowShortcutHints(bool show);
    QCoro::Task<> setEnableGlobalHotkey(bool enable);
    QCoro::Task<> setGlobalHotkey(core::HotkeyChord chord);
    QCoro::Task<> setAskTitleOnCreate(bool ask);

private:
    application::AppController& app_;
};

} // namespace parlavox::screens
