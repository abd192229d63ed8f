#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QQmlEngine;

namespace parlavox::application {
class AppController;
class AppState;
} // namespace parlavox::application
namespace parlavox::desktop {
class AccessibilityActions;
class GlobalHotkeyService;
} // namespace parlavox::desktop

namespace parlavox::screens {

class ModelsViewController;
class SettingsController;

// What the settings window works with; the settings module gives it.
struct SettingsServices {
    application::AppState& state;
    application::AppController& app;
    SettingsController& settings;
    ModelsViewController& models;
    desktop::GlobalHotkeyService& hotkeys;
    desktop::AccessibilityActions& accessibility;
    // Switches the interface language to a language code.
    std::function<void(QString)> setLocale;
    // Opens an address in the system's default handler.
    std::function<void(QUrl)> openUrl;
    // The product's web site (the About section's update button).
    QUrl productWebPage;
    // The engine of the window: its translations and interface language.
    QQmlEngine* engine = nullptr;
};

} // namespace parlavox::screens
