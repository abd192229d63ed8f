#include "app/application/app_config.h"

#include "app/core/config_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace parlavox::application {

namespace {

using namespace core::configjson;

std::optional<double> readNumber(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isDouble()) throwTypeError(key, "a number", value);
    return value.toDouble();
}

std::optional<QString> readString(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isString()) throwTypeError(key, "a string", value);
    return value.toString();
}

std::optional<SelectedModelIds> readSelectedModelIds(const QJsonObject& json)
{
    const QString key = QStringLiteral("selectedModelIds");
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isObject()) throwTypeError(key, "an object", value);
    // QJsonObject does not keep the stored member order; kinds are read in declaration order.
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!models::parseModelKind(it.key())) {
            throw core::ConfigArgumentError((QStringLiteral("`") + it.key()
                                       + QStringLiteral("` is not one of the supported values: transcription, instruct"))
                                          .toStdString());
        }
        if (!it.value().isString()) throwTypeError(key + QLatin1Char('.') + it.key(), "a string", it.value());
    }
    SelectedModelIds ids;
    for (const auto kind : {models::ModelKind::transcription, models::ModelKind::instruct}) {
        const QJsonValue id = map.value(models::modelKindName(kind));
        if (id.isString()) ids.append({kind, id.toString()});
    }
    return ids;
}

core::OrderedJson nullable(const std::optional<double>& value)
{
    return value ? core::OrderedJson(*value) : core::OrderedJson();
}

core::OrderedJson nullable(const std::optional<QString>& value)
{
    return value ? core::OrderedJson(*value) : core::OrderedJson();
}

} // namespace

bool SelectedModelIds::operator==(const SelectedModelIds& other) const
{
    if (size() != other.size()) return false;
    for (const auto& entry : *this) {
        if (!other.contains(entry)) return false;
    }
    return true;
}

core::OrderedJson AppConfig::toJson() const
{
    core::OrderedJson models;
    if (selectedModelIds) {
        models = core::OrderedJson::object();
        for (const auto& [kind, id] : *selectedModelIds) models.insert(models::modelKindName(kind), id);
    }
    auto json = core::OrderedJson::object();
    json.insert(QStringLiteral("selectedModelIds"), std::move(models));
    json.insert(QStringLiteral("useOverlayMode"), useOverlayMode);
    json.insert(QStringLiteral("overlayAppSwitchPolicy"), core::enumName(overlayAppSwitchPolicy));
    json.insert(QStringLiteral("overlayX"), nullable(overlayX));
    json.insert(QStringLiteral("overlayY"), nullable(overlayY));
    json.insert(QStringLiteral("windowX"), nullable(windowX));
    json.insert(QStringLiteral("windowY"), nullable(windowY));
    json.insert(QStringLiteral("windowWidth"), nullable(windowWidth));
    json.insert(QStringLiteral("windowHeight"), nullable(windowHeight));
    json.insert(QStringLiteral("windowMaximized"), windowMaximized);
    json.insert(QStringLiteral("keepDataOnClose"), keepDataOnClose);
    json.insert(QStringLiteral("enableSpecificAudioFormatting"), enableSpecificAudioFormatting);
    json.insert(QStringLiteral("enableLexiconCorrection"), enableLexiconCorrection);
    json.insert(QStringLiteral("enableMeasurementFormatting"), enableMeasurementFormatting);
    json.insert(QStringLiteral("reportFormattingMode"), core::enumName(reportFormattingMode));
    json.insert(QStringLiteral("enableBeautifyLLMFormatting"), enableBeautifyLLMFormatting);
    json.insert(QStringLiteral("formattingModelResidency"), core::enumName(formattingModelResidency));
    json.insert(QStringLiteral("enableLiveTranscription"), enableLiveTranscription);
    json.insert(QStringLiteral("inputDeviceId"), nullable(inputDeviceId));
    json.insert(QStringLiteral("inputDeviceLabel"), nullable(inputDeviceLabel));
    json.insert(QStringLiteral("interfaceSize"), core::enumName(interfaceSize));
    json.insert(QStringLiteral("hasCompletedSetup"), hasCompletedSetup);
    json.insert(QStringLiteral("skippedUpdateVersion"), nullable(skippedUpdateVersion));
    json.insert(QStringLiteral("theme"), core::enumName(theme));
    json.insert(QStringLiteral("enableKeyboardShortcuts"), enableKeyboardShortcuts);
    json.insert(QStringLiteral("showShortcutHints"), showShortcutHints);
    json.insert(QStringLiteral("askTitleOnCreate"), askTitleOnCreate);
    json.insert(QStringLiteral("enableGlobalHotkey"), enableGlobalHotkey);
    json.insert(QStringLiteral("globalHotkey"), globalHotkey ? globalHotkey->toJson() : core::OrderedJson());
    json.insert(QStringLiteral("hasDismissedFormattingDegradedNotice"), hasDismissedFormattingDegradedNotice);
    json.insert(QStringLiteral("insertIntoActiveApp"), insertIntoActiveApp);
    json.insert(QStringLiteral("dictationTargetPolicy"), core::enumName(dictationTargetPolicy));
    json.insert(QStringLiteral("dictationDeliveryMode"), core::enumName(dictationDeliveryMode));
    json.insert(QStringLiteral("formatDictationInsertion"), formatDictationInsertion);
    json.insert(QStringLiteral("dictationFormattingMode"), core::enumName(dictationFormattingMode));
    return json;
}

AppConfig AppConfig::fromJson(const QJsonObject& json)
{
    const AppConfig d = defaults();
    AppConfig c;
    c.selectedModelIds = readSelectedModelIds(json);
    c.useOverlayMode = readBool(json, QStringLiteral("useOverlayMode"), d.useOverlayMode);
    c.overlayAppSwitchPolicy =
        readStrictEnum(json, QStringLiteral("overlayAppSwitchPolicy"), d.overlayAppSwitchPolicy);
    c.overlayX = readNumber(json, QStringLiteral("overlayX"));
    c.overlayY = readNumber(json, QStringLiteral("overlayY"));
    c.windowX = readNumber(json, QStringLiteral("windowX"));
    c.windowY = readNumber(json, QStringLiteral("windowY"));
    c.windowWidth = readNumber(json, QStringLiteral("windowWidth"));
    c.windowHeight = readNumber(json, QStringLiteral("windowHeight"));
    c.windowMaximized = readBool(json, QStringLiteral("windowMaximized"), d.windowMaximized);
    c.keepDataOnClose = readBool(json, QStringLiteral("keepDataOnClose"), d.keepDataOnClose);
    c.enableSpecificAudioFormatting =
        readBool(json, QStringLiteral("enableSpecificAudioFormatting"), d.enableSpecificAudioFormatting);
    c.enableLexiconCorrection = readBool(json, QStringLiteral("enableLexiconCorrection"), d.enableLexiconCorrection);
    c.enableMeasurementFormatting =
        readBool(json, QStringLiteral("enableMeasurementFormatting"), d.enableMeasurementFormatting);
    c.reportFormattingMode = readLenientEnum(json, QStringLiteral("reportFormattingMode"), d.reportFormattingMode);
    c.enableBeautifyLLMFormatting =
        readBool(json, QStringLiteral("enableBeautifyLLMFormatting"), d.enableBeautifyLLMFormatting);
    c.formattingModelResidency =
        readLenientEnum(json, QStringLiteral("formattingModelResidency"), d.formattingModelResidency);
    c.enableLiveTranscription = readBool(json, QStringLiteral("enableLiveTranscription"), d.enableLiveTranscription);
    c.inputDeviceId = readString(json, QStringLiteral("inputDeviceId"));
    c.inputDeviceLabel = readString(json, QStringLiteral("inputDeviceLabel"));
    c.interfaceSize = readLenientEnum(json, QStringLiteral("interfaceSize"), d.interfaceSize);
    c.hasCompletedSetup = readBool(json, QStringLiteral("hasCompletedSetup"), d.hasCompletedSetup);
    c.skippedUpdateVersion = readString(json, QStringLiteral("skippedUpdateVersion"));
    c.theme = readStrictEnum(json, QStringLiteral("theme"), d.theme);
    c.enableKeyboardShortcuts = readBool(json, QStringLiteral("enableKeyboardShortcuts"), d.enableKeyboardShortcuts);
    c.showShortcutHints = readBool(json, QStringLiteral("showShortcutHints"), d.showShortcutHints);
    c.askTitleOnCreate = readBool(json, QStringLiteral("askTitleOnCreate"), d.askTitleOnCreate);
    c.enableGlobalHotkey = readBool(json, QStringLiteral("enableGlobalHotkey"), d.enableGlobalHotkey);
    const QJsonValue chord = json.value(QStringLiteral("globalHotkey"));
    c.globalHotkey = isAbsent(chord) ? std::nullopt : std::optional(core::HotkeyChord::fromJson(chord));
    c.hasDismissedFormattingDegradedNotice = readBool(
        json, QStringLiteral("hasDismissedFormattingDegradedNotice"), d.hasDismissedFormattingDegradedNotice);
    c.insertIntoActiveApp = readBool(json, QStringLiteral("insertIntoActiveApp"), d.insertIntoActiveApp);
    c.dictationTargetPolicy = readLenientEnum(json, QStringLiteral("dictationTargetPolicy"), d.dictationTargetPolicy);
    c.dictationDeliveryMode = readLenientEnum(json, QStringLiteral("dictationDeliveryMode"), d.dictationDeliveryMode);
    c.formatDictationInsertion =
        readBool(json, QStringLiteral("formatDictationInsertion"), d.formatDictationInsertion);
    c.dictationFormattingMode =
        readLenientEnum(json, QStringLiteral("dictationFormattingMode"), d.dictationFormattingMode);
    return c;
}

void AppConfig::migrateLegacy(QJsonObject& json)
{
    if (!json.contains(QStringLiteral("hasCompletedSetup"))) json.insert(QStringLiteral("hasCompletedSetup"), true);
    if (!json.contains(QStringLiteral("reportFormattingMode"))) {
        const QString legacyKey = QStringLiteral("enableLLMFormatting");
        const QJsonValue legacy = json.value(legacyKey);
        bool useModel = true;
        if (!isAbsent(legacy)) {
            if (!legacy.isBool()) throwTypeError(legacyKey, "a boolean", legacy);
            useModel = legacy.toBool();
        }
        json.insert(QStringLiteral("reportFormattingMode"), useModel ? QStringLiteral("ai") : QStringLiteral("off"));
    }
}

std::optional<QString> AppConfig::selectedModelIdFor(models::ModelKind kind) const
{
    if (!selectedModelIds) return std::nullopt;
    for (const auto& [entryKind, id] : *selectedModelIds) {
        if (entryKind == kind) return id;
    }
    return std::nullopt;
}

void AppConfig::setSelectedModelId(models::ModelKind kind, const QString& modelId)
{
    if (!selectedModelIds) selectedModelIds = SelectedModelIds{};
    for (auto& entry : *selectedModelIds) {
        if (entry.first == kind) {
            entry.second = modelId;
            return;
        }
    }
    selectedModelIds->append({kind, modelId});
}

QString AppConfig::toString() const
{
    return QStringLiteral("AppConfig") + QString::fromUtf8(toJson().toJson());
}

void clearSelectedModelId(AppConfig& config, models::ModelKind kind, const QString& modelId)
{
    if (!config.selectedModelIds) return;
    config.selectedModelIds->removeIf(
        [&](const auto& entry) { return entry.first == kind && entry.second == modelId; });
}

} // namespace parlavox::application
