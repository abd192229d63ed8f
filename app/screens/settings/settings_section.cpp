/*
 * Converts sections to and from their text names and chooses the opening section from a route
 * argument. One switch holds the names, and parsing searches it backwards, so both directions
 * agree. Route text is split at its first dot into a type and a value, and whatever is not
 * recognised falls back to transcription.
 */
#include "app/screens/settings/settings_section.h"

namespace parlavox::screens {

QString settingsSectionName(SettingsSection section)
{
    switch (section) {
    case SettingsSection::transcription: return QStringLiteral("transcription");
    case SettingsSection::formatting: return QStringLiteral("formatting");
    case SettingsSection::microphone: return QStringLiteral("microphone");
    case SettingsSection::overlay: return QStringLiteral("overlay");
    case SettingsSection::dictation: return QStringLiteral("dictation");
    case SettingsSection::general: return QStringLiteral("general");
    case SettingsSection::about: return QStringLiteral("about");
    case SettingsSection::notices: return QStringLiteral("notices");
    }
    // Reached for a value outside the enumeration; the result is a null string.
    return {};
}

QString settingsSectionArgument(SettingsSection section)
{
    return QStringLiteral("SettingsSection.") + settingsSectionName(section);
}

std::optional<SettingsSection> parseSettingsSection(const QString& name)
{
    for (SettingsSection s : kSettingsSections) {
        if (settingsSectionName(s) == name) return s;
    }
    return std::nullopt;
}

// "SettingsTab.about" has its dot at index 11, giving "SettingsTab" and "about", hence the about
// section. "ModelsTab.storage" matches no branch and gives transcription, as does an argument
// without a dot.
SettingsSection initialSettingsSection(const QVariant& routeArgument)
{
    const QString text = routeArgument.toString();
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) return SettingsSection::transcription;
    const QString type = text.left(dot);
    const QString value = text.mid(dot + 1);
    if (type == QLatin1String("SettingsSection")) {
        return parseSettingsSection(value).value_or(SettingsSection::transcription);
    }
    if (type == QLatin1String("SettingsTab")) {
        if (value == QLatin1String("general") || value == QLatin1String("microphone") || value == QLatin1String("about")
            || value == QLatin1String("notices")) {
            // Dereferencing is sound because the four values accepted above are all section names;
            // a value added there must be one too.
            return *parseSettingsSection(value);
        }
    }
    if (type == QLatin1String("ModelsTab") && value == QLatin1String("formatting")) return SettingsSection::formatting;
    return SettingsSection::transcription;
}

} // namespace parlavox::screens
