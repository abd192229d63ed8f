/*
 * Presents the dictation settings to QML and passes edits on to the settings controller. Getters
 * read the application state or the accessibility service afresh, so the section holds no copy
 * that could go stale. Enums cross into QML as their names, and the setters take the same names
 * back. Saves and accessibility calls are started from here without their results being returned
 * to QML.
 */
#include "app/screens/settings/dictation_section_state.h"

#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/desktop/accessibility_actions.h"
#include "app/screens/config_setting.h"
#include "app/screens/settings/settings_controller.h"

namespace parlavox::screens {

using application::AppState;

DictationSectionState::DictationSectionState(SettingsServices services, QObject* parent)
    : SettingsSectionState(std::move(services), {&AppState::appConfigChanged}, parent)
{
    // The permission is not part of the configuration, so its signal is forwarded separately;
    // without this the banner would not follow a new probe. It uses services_ because the services
    // parameter has already been moved from.
    connect(&services_.accessibility, &desktop::AccessibilityActions::statusChanged, this,
            &DictationSectionState::changed);
}

bool DictationSectionState::insertIntoActiveApp() const
{
    return services_.state.insertIntoActiveApp();
}

QString DictationSectionState::dictationTargetPolicy() const
{
    return core::enumName(services_.state.dictationTargetPolicy());
}

QString DictationSectionState::dictationDeliveryMode() const
{
    return core::enumName(services_.state.dictationDeliveryMode());
}

bool DictationSectionState::formatDictationInsertion() const
{
    return services_.state.formatDictationInsertion();
}

QString DictationSectionState::dictationFormattingMode() const
{
    const core::ReportFormattingMode mode = services_.state.dictationFormattingMode();
    // A stored off becomes an empty string, which matches none of the choices offered.
    return mode == core::ReportFormattingMode::off ? QString() : core::enumName(mode);
}

bool DictationSectionState::showsPermissionBanner() const
{
    const desktop::AccessibilityActions& a = services_.accessibility;
    // A platform without support shows no banner, since there is no permission the user could
    // grant.
    return a.supported() && !a.trusted();
}

QString DictationSectionState::permissionButtonLabel() const
{
    // The label follows canPrompt(), so it is read again on every change of status.
    return textOf(services_.accessibility.canPrompt() ? QStringLiteral("settingsDictationPermissionGrant")
                                                      : QStringLiteral("settingsDictationPermissionOpen"));
}

void DictationSectionState::refreshAccessibility()
{
    // Started without waiting; the answer arrives through statusChanged, which the constructor
    // forwards to the properties.
    core::startDetached(services_.accessibility.refreshAccessibilityStatus(),
                        QStringLiteral("Probing the accessibility state"));
}

void DictationSectionState::setInsertIntoActiveApp(bool insert)
{
    save(services_.settings.setInsertIntoActiveApp(insert), QStringLiteral("Saving the insertion switch"));
    // Only switching on probes the permission, as inserting text needs it; switching off leaves
    // the last answer in place.
    if (insert) refreshAccessibility();
}

void DictationSectionState::setDictationTargetPolicy(const QString& policy)
{
    SettingsController& settings = services_.settings;
    // The template argument decides which enum the name is read as, and the lambda hands the typed
    // value to the matching setter. It captures the controller rather than this object.
    saveNamedSetting<core::DictationTargetPolicy>(
        policy, [&settings](auto value) { return settings.setDictationTargetPolicy(value); },
        QStringLiteral("Saving the target policy"));
}

void DictationSectionState::setDictationDeliveryMode(const QString& mode)
{
    SettingsController& settings = services_.settings;
    saveNamedSetting<core::DictationDeliveryMode>(
        mode, [&settings](auto value) { return settings.setDictationDeliveryMode(value); },
        QStringLiteral("Saving the delivery mode"));
}

void DictationSectionState::setFormatDictationInsertion(bool format)
{
    save(services_.settings.setFormatDictationInsertion(format), QStringLiteral("Saving the insertion layout switch"));
}

void DictationSectionState::setDictationFormattingMode(const QString& mode)
{
    // Returns before anything is saved, so the name of the off mode cannot be stored through this
    // setter. The getter is its counterpart and reports a stored off as empty.
    if (mode == core::enumName(core::ReportFormattingMode::off)) return; // not offered
    SettingsController& settings = services_.settings;
    saveNamedSetting<core::ReportFormattingMode>(
        mode, [&settings](auto value) { return settings.setDictationFormattingMode(value); },
        QStringLiteral("Saving the insertion layout"));
}

void DictationSectionState::fixAccessibility()
{
    // Detached like the probe, so the button's handler does not wait for the user to answer the
    // system.
    core::startDetached(services_.accessibility.handleAccessibilityAction(),
                        QStringLiteral("Asking for the accessibility permission"));
}

} // namespace parlavox::screens
