#include "app_locale.h"

#include "app/core/preferences_store.h"
#include "app/kit/translator.h"

#include <QLocale>

namespace parlavox::screens {

void setAppLocale(QQmlEngine& engine, core::PreferencesStore& store, const QString& code)
{
    store.writeStringPreference(QStringLiteral("locale"), code);
    kit::Translator::forEngine(&engine)->setLocaleTag(code);
}

QString savedAppLocale(core::PreferencesStore& store)
{
    return store.readStringPreference(QStringLiteral("locale")).value_or(QLocale::system().name());
}

} // namespace parlavox::screens
