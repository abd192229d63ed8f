#pragma once

#include "app/core/config_json.h"
#include "app/core/hotkey_chord.h"
#include "app/core/ordered_json.h"
#include "app/core/settings_enums.h"
#include "app/models/model_kind.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

namespace parlavox::application {

// The chosen model of each kind, in the order the kinds were first chosen. Compared as a map.
struct SelectedModelIds : QList<std::pair<models::ModelKind, QString>> {
    using QList::QList;
    bool operator==(const SelectedModelIds& other) const;
};

// The user's persisted settings: one JSON object under the preference "app_config".
// A plain value: every change is a read-modify-write of a freshly loaded copy.
struct AppConfig {
    std::optional<SelectedModelIds> selectedModelIds = SelectedModelIds{};
    bool useOverlayMode = false;
    core::OverlayAppSwitchPolicy overlayAppSwitchPolicy = core::OverlayAppSwitchPolicy::always;
    std::optional<double> overlayX;
    std::optional<double> overlayY;
    std::optional<double> windowX;
    std::optional<double> windowY;
    std::optional<double> windowWidth;
    std::optional<double> windowHeight;
    bool windowMaximized = false;
    bool keepDataOnClose = true;
    bool enableSpecificAudioFormatting = true;
    bool enableLexiconCorrection = true;
    bool enableMeasurementFormatting = false;
    core::ReportFormattingMode reportFormattingMode = core::ReportFormattingMode::local;
    bool enableBeautifyLLMFormatting = false;
    core::FormattingModelResidency formattingModelResidency = core::FormattingModelResidency::never;
    bool enableLiveTranscription = false;
    std::optional<QString> inputDeviceId;
    std::optional<QString> inputDeviceLabel;
    core::InterfaceSize interfaceSize = core::InterfaceSize::standard;
    bool hasCompletedSetup = false;
    std::optional<QString> skippedUpdateVersion;
    core::ParlavoxTheme theme = core::ParlavoxTheme::light;
    bool enableKeyboardShortcuts = true;
    bool showShortcutHints = true;
    bool askTitleOnCreate = true;
    bool enableGlobalHotkey = false;
    std::optional<core::HotkeyChord> globalHotkey;
    bool hasDismissedFormattingDegradedNotice = false;
    bool insertIntoActiveApp = false;
    core::DictationTargetPolicy dictationTargetPolicy = core::DictationTargetPolicy::whereDictationStarted;
    core::DictationDeliveryMode dictationDeliveryMode = core::DictationDeliveryMode::paste;
    bool formatDictationInsertion = true;
    core::ReportFormattingMode dictationFormattingMode = core::ReportFormattingMode::local;

    // A new record (an empty model map, not none).
    static AppConfig defaults() { return AppConfig{}; }

    // All 35 keys in declaration order; none as null.
    core::OrderedJson toJson() const;
    // Decodes a record; absent keys take their defaults. Throws ConfigTypeError or
    // ConfigArgumentError; never yields a partial record.
    static AppConfig fromJson(const QJsonObject& json);
    // Rewrites an object stored by an earlier version, in place, before fromJson.
    static void migrateLegacy(QJsonObject& json);

    std::optional<QString> selectedModelIdFor(models::ModelKind kind) const;
    // Stores the id for the kind, creating the map when there is none.
    void setSelectedModelId(models::ModelKind kind, const QString& modelId);

    QString toString() const;

    bool operator==(const AppConfig&) const = default;
};

// Removes the kind's entry when it holds exactly that id.
void clearSelectedModelId(AppConfig& config, models::ModelKind kind, const QString& modelId);

} // namespace parlavox::application
