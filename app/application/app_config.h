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

// Every setting of the record, one row each, in declaration order (also the order of the
// keys the JSON writer emits): X(type, name = JSON key, value of a new record, codec).
// The codec names how the value is read and written: Bool, Number and Text (absent or null
// reads as the new-record value, a wrong type is a ConfigTypeError), StrictEnum (an unknown
// name is a ConfigArgumentError), LenientEnum (an unknown name reads as the new-record
// value), Hotkey and ModelIds. A new setting is one row here.
#define PARLAVOX_APP_CONFIG_FIELDS(X)                                                                                  \
    X(std::optional<SelectedModelIds>, selectedModelIds, SelectedModelIds{}, ModelIds)                                 \
    X(bool, useOverlayMode, false, Bool)                                                                               \
    X(core::OverlayAppSwitchPolicy, overlayAppSwitchPolicy, core::OverlayAppSwitchPolicy::always, StrictEnum)          \
    X(std::optional<double>, overlayX, std::nullopt, Number)                                                           \
    X(std::optional<double>, overlayY, std::nullopt, Number)                                                           \
    X(std::optional<double>, windowX, std::nullopt, Number)                                                            \
    X(std::optional<double>, windowY, std::nullopt, Number)                                                            \
    X(std::optional<double>, windowWidth, std::nullopt, Number)                                                        \
    X(std::optional<double>, windowHeight, std::nullopt, Number)                                                       \
    X(bool, windowMaximized, false, Bool)                                                                              \
    X(bool, keepDataOnClose, true, Bool)                                                                               \
    X(bool, enableSpecificAudioFormatting, true, Bool)                                                                 \
    X(bool, enableLexiconCorrection, true, Bool)                                                                       \
    X(bool, enableMeasurementFormatting, false, Bool)                                                                  \
    X(core::ReportFormattingMode, reportFormattingMode, core::ReportFormattingMode::local, LenientEnum)                \
    X(bool, enableBeautifyLLMFormatting, false, Bool)                                                                  \
    X(core::FormattingModelResidency, formattingModelResidency, core::FormattingModelResidency::never, LenientEnum)    \
    X(bool, enableLiveTranscription, false, Bool)                                                                      \
    X(std::optional<QString>, inputDeviceId, std::nullopt, Text)                                                       \
    X(std::optional<QString>, inputDeviceLabel, std::nullopt, Text)                                                    \
    X(core::InterfaceSize, interfaceSize, core::InterfaceSize::standard, LenientEnum)                                  \
    X(bool, hasCompletedSetup, false, Bool)                                                                            \
    X(std::optional<QString>, skippedUpdateVersion, std::nullopt, Text)                                                \
    X(core::ParlavoxTheme, theme, core::ParlavoxTheme::light, StrictEnum)                                              \
    X(bool, enableKeyboardShortcuts, true, Bool)                                                                       \
    X(bool, showShortcutHints, true, Bool)                                                                             \
    X(bool, askTitleOnCreate, true, Bool)                                                                              \
    X(bool, enableGlobalHotkey, false, Bool)                                                                           \
    X(std::optional<core::HotkeyChord>, globalHotkey, std::nullopt, Hotkey)                                            \
    X(bool, hasDismissedFormattingDegradedNotice, false, Bool)                                                         \
    X(bool, insertIntoActiveApp, false, Bool)                                                                          \
    X(core::DictationTargetPolicy, dictationTargetPolicy, core::DictationTargetPolicy::whereDictationStarted,          \
      LenientEnum)                                                                                                     \
    X(core::DictationDeliveryMode, dictationDeliveryMode, core::DictationDeliveryMode::paste, LenientEnum)             \
    X(bool, formatDictationInsertion, true, Bool)                                                                      \
    X(core::ReportFormattingMode, dictationFormattingMode, core::ReportFormattingMode::local, LenientEnum)

// The user's persisted settings: one JSON object under the preference "app_config".
// A plain value: every change is a read-modify-write of a freshly loaded copy.
struct AppConfig {
#define PARLAVOX_CONFIG_FIELD(Type, name, initial, codec) Type name = initial;
    PARLAVOX_APP_CONFIG_FIELDS(PARLAVOX_CONFIG_FIELD)
#undef PARLAVOX_CONFIG_FIELD

    // A new record (an empty model map, not none).
    static AppConfig defaults()
    {
        return AppConfig{};
    }

    // Every key in declaration order; none as null.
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
