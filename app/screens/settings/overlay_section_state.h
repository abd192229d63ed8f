/*
 * Offers two overlay settings to QML as read-only properties with separate invokable setters, so a
 * binding cannot assign them directly.
 */
#pragma once

#include "app/screens/settings/settings_section_state.h"

namespace parlavox::screens {

// The overlay section: the always-on-top mini-recorder and when it shows over other
// applications.
class OverlaySectionState : public parlavox::screens::SettingsSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(bool useOverlayMode READ useOverlayMode NOTIFY changed)
    Q_PROPERTY(QString overlayAppSwitchPolicy READ overlayAppSwitchPolicy NOTIFY changed)

public:
    // Takes the services by value and passes them on to the base class, which holds them.
    explicit OverlaySectionState(SettingsServices services, QObject* parent = nullptr);

    bool useOverlayMode() const;
    QString overlayAppSwitchPolicy() const;

    Q_INVOKABLE void setUseOverlayMode(bool use);
    // Expects the policy's enum name, as overlayAppSwitchPolicy returns it.
    Q_INVOKABLE void setOverlayAppSwitchPolicy(const QString& policy);
};

} // namespace parlavox::screens
