#pragma once

#include "app/core/hotkey_chord.h"
#include "app/core/reactive_controller.h"
#include "app/desktop/global_hotkey_status.h"

#include <QCoroTask>
#include <QObject>
#include <QProperty>

#include <functional>
#include <optional>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::desktop {

class DictationToggle;
class GlobalHotkeyClient;

// Keeps the Runner's registration of the global chord in step with the settings, toggles
// dictation on each press and reports failures as notices. UI thread only.
class GlobalHotkeyService : public QObject, public core::ReactiveController {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY statusChanged)

public:
    struct Settings {
        QBindable<bool> enabled;            // AppState.enableGlobalHotkey
        QBindable<core::HotkeyChord> chord; // AppState.globalHotkey
    };

    GlobalHotkeyService(Settings settings, GlobalHotkeyClient& client, DictationToggle& dictation,
                        core::AppNotices& notices, QObject* parent = nullptr);

    GlobalHotkeyStatus status() const { return status_.value(); }
    QBindable<GlobalHotkeyStatus> bindableStatus() { return &status_; }
    int statusValue() const { return static_cast<int>(status_.value()); }
    int suspendCount() const { return suspendCount_; }

    // Called once at start-up; registers the current chord before it completes.
    QCoro::Task<> start(std::function<std::optional<QString>()> languageProvider,
                        std::function<std::optional<QString>()> defaultTitleProvider,
                        std::function<void()> onRecordingStarted, std::function<void(QString)> onError);
    QCoro::Task<> applyRegistration();
    QCoro::Task<> handlePressed();
    void reportError(const QString& descriptionKey);
    // While suspended (nested), no chord is registered.
    QCoro::Task<> suspend();
    QCoro::Task<> resume();
    void dispose();

signals:
    void statusChanged();

private:
    Settings settings_;
    GlobalHotkeyClient& client_;
    DictationToggle& dictation_;
    core::AppNotices& notices_;
    std::function<std::optional<QString>()> languageProvider_;
    std::function<std::optional<QString>()> defaultTitleProvider_;
    std::function<void()> onRecordingStarted_;
    std::function<void(QString)> onError_;
    int suspendCount_ = 0;
    bool busy_ = false;
    bool disposed_ = false;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(GlobalHotkeyService, GlobalHotkeyStatus, status_, GlobalHotkeyStatus::idle,
                                         &GlobalHotkeyService::statusChanged)
};

} // namespace parlavox::desktop
