/*
 * Saves and applies the interface language, and at start reduces each candidate tag to its
 * language subtag and returns the first one the translation catalogue lists.
 */
#include "app_locale.h"

#include "app/core/preferences_store.h"
#include "app/kit/translator.h"

#include <QLocale>

namespace parlavox::screens {

namespace {

const QString kFallbackLanguage = QStringLiteral("fr");

} // namespace

void setAppLocale(QQmlEngine& engine, core::PreferencesStore& store, const QString& code)
{
    store.writeStringPreference(QStringLiteral("locale"), code);
    kit::Translator::forEngine(&engine)->setLocaleTag(code);
}

QString resolveAppLocale(const std::optional<QString>& saved, const QStringList& systemLocales)
{
    QStringList candidates = systemLocales;
    // A saved code goes ahead of the system's but passes the same test: an unlisted one falls
    // through to the next candidate, and with none left French is returned.
    if (saved) candidates.prepend(*saved);
    for (const QString& candidate : candidates) {
        const QString language = kit::languageSubtagOf(candidate);
        if (kit::TranslationCatalog::languages().contains(language)) return language;
    }
    return kFallbackLanguage;
}

QString resolvedAppLocale(core::PreferencesStore& store)
{
    // The process's locale: the system's, from its environment (LANG, LC_ALL).
    return resolveAppLocale(store.readStringPreference(QStringLiteral("locale")), {QLocale().name()});
}

} // namespace parlavox::screens
