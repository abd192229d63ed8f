#pragma once

#include "app/application/app_config.h"
#include "app/core/reactive_controller.h"
#include "app/core/serial_gate.h"
#include "app/core/settings_enums.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::application {

class AppConfigRepository;
class AppState;

// The central controller of the App. This part: saving the settings record and its setters,
// each a read-modify-write of the whole stored record.
class AppController : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    static inline const QString settingsResetTitleKey = QStringLiteral("errorSettingsResetTitle");
    static inline const QString settingsResetDescriptionKey = QStringLiteral("errorSettingsResetDescription");

    AppController(AppState& state, AppConfigRepository& configRepository, core::AppNotices& notices,
                  QObject* parent = nullptr);

    // Writes the record and publishes it on AppState.appConfig. Never throws: a failed write
    // leaves the previous record with the error on the store.
    QCoro::Task<> saveConfig(AppConfig config);

    // Loads the stored record, lets change() edit it and saves it. Runs one at a time, so
    // overlapping changes never drop each other. A record that cannot be loaded throws.
    QCoro::Task<> updateConfig(std::function<void(AppConfig&)> change);

    QCoro::Task<> setTheme(core::ParlavoxTheme theme);
    QCoro::Task<> setAskTitleOnCreate(bool ask);
    // An omitted argument leaves its field as stored.
    QCoro::Task<> setGlobalHotkey(std::optional<bool> enabled, std::optional<core::HotkeyChord> chord);
    QCoro::Task<> setShowShortcutHints(bool show);
    QCoro::Task<> setEnableKeyboardShortcuts(bool enable);

    struct DictationOptions {
        std::optional<bool> insertIntoActiveApp = std::nullopt;
        std::optional<core::DictationTargetPolicy> dictationTargetPolicy = std::nullopt;
        std::optional<core::DictationDeliveryMode> dictationDeliveryMode = std::nullopt;
        std::optional<bool> formatDictationInsertion = std::nullopt;
        std::optional<core::ReportFormattingMode> dictationFormattingMode = std::nullopt;
    };
    QCoro::Task<> setDictationOptions(DictationOptions options);

    struct FormattingOptions {
        std::optional<bool> enableLexiconCorrection = std::nullopt;
        std::optional<core::ReportFormattingMode> reportFormattingMode = std::nullopt;
        std::optional<bool> enableSpecificAudioFormatting = std::nullopt;
        std::optional<bool> enableMeasurementFormatting = std::nullopt;
        std::optional<bool> enableBeautifyLLMFormatting = std::nullopt;
        std::optional<bool> enableLiveTranscription = std::nullopt;
        std::optional<core::FormattingModelResidency> formattingModelResidency = std::nullopt;
    };
    // A new layout mode also brings back the degraded-layout notice.
    QCoro::Task<> setFormattingOptions(FormattingOptions options);

    QCoro::Task<> setOverlayAppSwitchPolicy(core::OverlayAppSwitchPolicy policy);
    QCoro::Task<> setUseOverlayMode(bool use);
    QCoro::Task<> setKeepDataOnClose(bool keep);
    QCoro::Task<> setInterfaceSize(core::InterfaceSize size);
    QCoro::Task<> completeSetup();
    QCoro::Task<> setOverlayPosition(double x, double y);
    QCoro::Task<> setSkippedUpdateVersion(std::optional<QString> version);

private:
    AppState& state_;
    AppConfigRepository& configRepository_;
    core::AppNotices& notices_;
    core::SerialGate configGate_;
};

} // namespace parlavox::application
