/*
 * Reads the overlay settings from the app config and writes them through the settings controller.
 * Nothing is cached: getters look the value up on each call, and appConfigChanged is the signal
 * the base class is given to follow.
 */
#include "app/screens/settings/overlay_section_state.h"

#include "app/application/app_state.h"
#include "app/screens/config_setting.h"
#include "app/screens/settings/settings_controller.h"

namespace parlavox::screens {

using application::AppConfig;
using application::AppState;

OverlaySectionState::OverlaySectionState(SettingsServices services, QObject* parent)
    : SettingsSectionState(std::move(services), {&AppState::appConfigChanged}, parent)
{}

bool OverlaySectionState::useOverlayMode() const
{
    return configValue(services_.state, &AppConfig::useOverlayMode);
}

QString OverlaySectionState::overlayAppSwitchPolicy() const
{
    // The enum travels to QML as its name, the same form the setter takes back.
    return core::enumName(configValue(services_.state, &AppConfig::overlayAppSwitchPolicy));
}

void OverlaySectionState::setUseOverlayMode(bool use)
{
    save(services_.settings.setUseOverlayMode(use), QStringLiteral("Saving the overlay switch"));
}

void OverlaySectionState::setOverlayAppSwitchPolicy(const QString& policy)
{
    SettingsController& settings = services_.settings;
    // Turns the name into the enum value before calling the lambda. The lambda captures the
    // controller by reference and not this section.
    saveNamedSetting<core::OverlayAppSwitchPolicy>(
        policy, [&settings](auto value) { return settings.setOverlayAppSwitchPolicy(value); },
        QStringLiteral("Saving the overlay policy"));
}

} // namespace parlavox::screens
