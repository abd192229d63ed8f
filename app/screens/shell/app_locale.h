#pragma once

#include <QString>

class QQmlEngine;

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::screens {

// The interface language of the main window: installed in the engine's translations and kept
// under the preference "locale" for the next start.
void setAppLocale(QQmlEngine& engine, core::PreferencesStore& store, const QString& code);
// The saved interface locale, or the system's.
QString savedAppLocale(core::PreferencesStore& store);

} // namespace parlavox::screens
