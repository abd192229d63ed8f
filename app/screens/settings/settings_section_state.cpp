/*
 * Gives the sections their translated texts, language names and detached saving, and merges
 * several sources of change into one signal. Texts and language are looked up through the engine
 * on each call, so a reader that reacts to the signal gets the new language. Without an engine,
 * keys stand for their texts and the language is French.
 */
#include "app/screens/settings/settings_section_state.h"

#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/kit/translator.h"

#include <QQmlEngine>

namespace parlavox::screens {

SettingsSectionState::SettingsSectionState(SettingsServices services,
                                           std::initializer_list<void (application::AppState::*)()> followed,
                                           QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // The signals are pointers to members of the application state, so a derived section picks
    // what it follows without connecting anything itself.
    for (auto signal : followed) connect(&services_.state, signal, this, &SettingsSectionState::changed);
    // Translated texts change without any change in the store, so the language needs its own
    // connection.
    if (services_.engine) {
        connect(kit::Translator::forEngine(services_.engine), &kit::Translator::localeChanged, this,
                &SettingsSectionState::changed);
    }
}

QString SettingsSectionState::choiceLabel(const QString& prefix, const QString& value) const
{
    return textOf(prefix + value);
}

QString SettingsSectionState::textOf(const QString& key, const QVariantMap& named) const
{
    return services_.engine ? kit::translate(services_.engine, key, named) : key;
}

QString SettingsSectionState::languageCode() const
{
    return services_.engine ? kit::currentLanguageCode(services_.engine) : QStringLiteral("fr");
}

// Built on the first call and kept for the whole run, which makes returning a reference valid.
const QList<std::pair<QString, QString>>& SettingsSectionState::languageNames()
{
    static const QList<std::pair<QString, QString>> names{{QStringLiteral("fr"), QStringLiteral("Français")},
                                                          {QStringLiteral("en"), QStringLiteral("English")},
                                                          {QStringLiteral("de"), QStringLiteral("Deutsch")},
                                                          {QStringLiteral("it"), QStringLiteral("Italiano")},
                                                          {QStringLiteral("es"), QStringLiteral("Español")}};
    return names;
}

// "de" finds "Deutsch"; a code missing from the list, such as "pt", comes back as "pt", so the
// result can still be put in a sentence.
QString SettingsSectionState::languageName() const
{
    const QString code = languageCode();
    for (const auto& [c, name] : languageNames()) {
        if (c == code) return name;
    }
    return code;
}

// Returns before the outcome is known, so a caller can't tell here whether the value was stored.
void SettingsSectionState::save(QCoro::Task<> saving, QString what)
{
    core::startDetached(std::move(saving), std::move(what));
}

} // namespace parlavox::screens
