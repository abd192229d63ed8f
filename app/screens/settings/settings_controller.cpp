/*
 * Gives each general setting a typed setter that forwards to the app controller and returns its
 * task unchanged. No value is kept here, so completion and errors belong to the caller that awaits
 * the task. Most setters name one AppConfig field; the two hotkey setters share a dedicated call
 * instead.
 */
#include "app/screens/settings/settings_controller.h"

#include "app/application/app_controller.h"

namespace parlavox::screens {

using application::AppConfig;

// Keeps a reference to app, which must therefore outlive this object.
SettingsController::SettingsController(application::AppController& app, QObject* parent) : QObject(parent), app_(app) {}

QCoro::Task<> SettingsController::setInterfaceSize(core::InterfaceSize size)
{
    return app_.setConfigField(&AppConfig::interfaceSize, size);
}

QCoro::Task<> SettingsController::setKeepDataOnClose(bool keep)
{
    return app_.setConfigField(&AppConfig::keepDataOnClose, keep);
}

QCoro::Task<> SettingsController::setUseOverlayMode(bool use)
{
    return app_.setConfigField(&AppConfig::useOverlayMode, use);
}

// Takes the enum itself; a caller holding a name, such as the overlay section, converts it first.
QCoro::Task<> SettingsController::setOverlayAppSwitchPolicy(core::OverlayAppSwitchPolicy policy)
{
    return app_.setConfigField(&AppConfig::overlayAppSwitchPolicy, policy);
}

QCoro::Task<> SettingsController::setInsertIntoActiveApp(bool insert)
{
    return app_.setConfigField(&AppConfig::insertIntoActiveApp, insert);
}

QCoro::Task<> SettingsController::setDictationTargetPolicy(core::DictationTargetPolicy policy)
{
    return app_.setConfigField(&AppConfig::dictationTargetPolicy, policy);
}

QCoro::Task<> SettingsController::setDictationDeliveryMode(core::DictationDeliveryMode mode)
{
    return app_.setConfigField(&AppConfig::dictationDeliveryMode, mode);
}

QCoro::Task<> SettingsController::setFormatDictationInsertion(bool format)
{
    return app_.setConfigField(&AppConfig::formatDictationInsertion, format);
}

QCoro::Task<> SettingsController::setDictationFormattingMode(core::ReportFormattingMode mode)
{
    return app_.setConfigField(&AppConfig::dictationFormattingMode, mode);
}

QCoro::Task<> SettingsController::setEnableKeyboardShortcuts(bool enable)
{
    return app_.setConfigField(&AppConfig::enableKeyboardShortcuts, enable);
}

QCoro::Task<> SettingsController::setShowShortcutHints(bool show)
{
    return app_.setConfigField(&AppConfig::showShortcutHints, show);
}

// The switch and the chord go through one call with two optional arguments. Here just the switch
// is given and the chord is left empty.
QCoro::Task<> SettingsController::setEnableGlobalHotkey(bool enable)
{
    return app_.setGlobalHotkey(enable, std::nullopt);
}

// The counterpart: a chord without a switch value, so choosing a new chord carries no request to
// turn the hotkey on or off.
QCoro::Task<> SettingsController::setGlobalHotkey(core::HotkeyChord chord)
{
    return app_.setGlobalHotkey(std::nullopt, chord);
}

QCoro::Task<> SettingsController::setAskTitleOnCreate(bool ask)
{
    return app_.setConfigField(&AppConfig::askTitleOnCreate, ask);
}

} // namespace parlavox::screens
