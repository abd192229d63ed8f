#include "app/screens/settings/settings_controller.h"

#include "app/application/app_controller.h"

namespace parlavox::screens {

using Dictation = application::AppController::DictationOptions;

SettingsController::SettingsController(application::AppController& app, QObject* parent) : QObject(parent), app_(app) {}

QCoro::Task<> SettingsController::setInterfaceSize(core::InterfaceSize size)
{
    return app_.setInterfaceSize(size);
}

QCoro::Task<> SettingsController::setKeepDataOnClose(bool keep)
{
    return app_.setKeepDataOnClose(keep);
}

QCoro::Task<> SettingsController::setUseOverlayMode(bool use)
{
    return app_.setUseOverlayMode(use);
}

QCoro::Task<> SettingsController::setOverlayAppSwitchPolicy(core::OverlayAppSwitchPolicy policy)
{
    return app_.setOverlayAppSwitchPolicy(policy);
}

QCoro::Task<> SettingsController::setInsertIntoActiveApp(bool insert)
{
    Dictation options;
    options.insertIntoActiveApp = insert;
    return app_.setDictationOptions(options);
}

QCoro::Task<> SettingsController::setDictationTargetPolicy(core::DictationTargetPolicy policy)
{
    Dictation options;
    options.dictationTargetPolicy = policy;
    return app_.setDictationOptions(options);
}

QCoro::Task<> SettingsController::setDictationDeliveryMode(core::DictationDeliveryMode mode)
{
    Dictation options;
    options.dictationDeliveryMode = mode;
    return app_.setDictationOptions(options);
}

QCoro::Task<> SettingsController::setFormatDictationInsertion(bool format)
{
    Dictation options;
    options.formatDictationInsertion = format;
    return app_.setDictationOptions(options);
}

QCoro::Task<> SettingsController::setDictationFormattingMode(core::ReportFormattingMode mode)
{
    Dictation options;
    options.dictationFormattingMode = mode;
    return app_.setDictationOptions(options);
}

QCoro::Task<> SettingsController::setEnableKeyboardShortcuts(bool enable)
{
    return app_.setEnableKeyboardShortcuts(enable);
}

QCoro::Task<> SettingsController::setShowShortcutHints(bool show)
{
    return app_.setShowShortcutHints(show);
}

QCoro::Task<> SettingsController::setEnableGlobalHotkey(bool enable)
{
    return app_.setGlobalHotkey(enable, std::nullopt);
}

QCoro::Task<> SettingsController::setGlobalHotkey(core::HotkeyChord chord)
{
    return app_.setGlobalHotkey(std::nullopt, chord);
}

QCoro::Task<> SettingsController::setAskTitleOnCreate(bool ask)
{
    return app_.setAskTitleOnCreate(ask);
}

} // namespace parlavox::screens
