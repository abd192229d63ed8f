#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace parlavox::screens {

// The sections of the settings window in rail order. A rail label is "settingsSection_" + the
// name, a subtitle "settingsSectionSubtitle_" + the name.
enum class SettingsSection { transcription, formatting, microphone, overlay, dictation, general, about, notices };
inline constexpr std::array<SettingsSection, 8> kSettingsSections = {
    SettingsSection::transcription, SettingsSection::formatting, SettingsSection::microphone, SettingsSection::overlay,
    SettingsSection::dictation,     SettingsSection::general,    SettingsSection::about,      SettingsSection::notices};

QString settingsSectionName(SettingsSection section);
// The route argument that opens the window on the section ("SettingsSection.formatting").
QString settingsSectionArgument(SettingsSection section);
std::optional<SettingsSection> parseSettingsSection(const QString& name);

// The section the window opens on for the argument of the route "/settings/": a section
// ("SettingsSection.dictation"), a settings tab ("SettingsTab.about": general, microphone,
// about, notices) or a models tab ("ModelsTab.storage"). Anything else opens transcription.
SettingsSection initialSettingsSection(const QVariant& routeArgument);

} // namespace parlavox::screens
