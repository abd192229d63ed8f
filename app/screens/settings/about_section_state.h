#pragma once

#include "app/screens/settings/settings_section_state.h"

#include <QVariantList>

namespace parlavox::screens {

// The About and notices sections: whether a newer release exists, the way to the product's
// web site, and the credits.
class AboutSectionState : public parlavox::screens::SettingsSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(QString versionDescription READ versionDescription NOTIFY changed)
    Q_PROPERTY(QVariantList credits READ credits CONSTANT)

public:
    explicit AboutSectionState(SettingsServices services, QObject* parent = nullptr);

    bool updateAvailable() const;
    QString versionDescription() const;
    QVariantList credits() const;

    // The update button opens the product's site (not the release's own address).
    Q_INVOKABLE void openProductWebPage();
};

} // namespace parlavox::screens
