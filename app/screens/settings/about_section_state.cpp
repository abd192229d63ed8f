/*
 * Answers from the application state on each read and stores nothing itself. The signal for a
 * changed update goes to the base class, since the update properties depend on that value alone.
 */
#include "app/screens/settings/about_section_state.h"

#include "app/application/app_state.h"
#include "app/screens/settings/credits.h"

namespace parlavox::screens {

using application::AppState;

AboutSectionState::AboutSectionState(SettingsServices services, QObject* parent)
    : SettingsSectionState(std::move(services), {&AppState::availableUpdateChanged}, parent)
{}

bool AboutSectionState::updateAvailable() const
{
    return services_.state.availableUpdate().has_value();
}

QString AboutSectionState::versionDescription() const
{
    // Read once, so that the check and the version shown come from the same value.
    const auto update = services_.state.availableUpdate();
    if (!update) return textOf(QStringLiteral("settingsVersionUpToDate"));
    return textOf(QStringLiteral("settingsVersionAvailable"), {{QStringLiteral("version"), update->latestVersion}});
}

QVariantList AboutSectionState::credits() const
{
    return creditsModel();
}

void AboutSectionState::openProductWebPage()
{
    // openUrl may be unset, in which case a press does nothing.
    if (services_.openUrl) services_.openUrl(services_.productWebPage);
}

} // namespace parlavox::screens
