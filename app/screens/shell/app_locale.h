#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QQmlEngine;

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::screens {

// The interface language of the main window: installed in the engine's translations and kept
// under the preference "locale" for the next start.
void setAppLocale(QQmlEngine& engine, core::PreferencesStore& store, const QString& code);

// The interface language at start: the saved one, else the first of the system's locales, as
// long as the interface speaks it (fr, en, de, it, es); French otherwise ("C", "pt_BR"). The
// interface, the dictation language and every text stage read this one code.
QString resolveAppLocale(const std::optional<QString>& saved, const QStringList& systemLocales);
// The same for the saved preference and the process's locale.
QString resolvedAppLocale(core::PreferencesStore& store);

} // namespace parlavox::screens
