/*
 * Turns the settings record into JSON and back, and keeps the chosen model of each kind. The field
 * table in the header is expanded twice here, into write calls and read calls, with a row's codec
 * name pasted onto write or read; a new codec therefore needs both functions visible here. Stored
 * objects go through migrateLegacy before fromJson, because fromJson fills absent keys with
 * defaults and hides that they were absent.
 */
#include "app/application/app_config.h"

#include "app/core/config_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace parlavox::application {

namespace {

using namespace core::configjson;

std::optional<SelectedModelIds> readSelectedModelIds(const QJsonObject& json)
{
    const QString key = QStringLiteral("selectedModelIds");
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isObject()) throwTypeError(key, "an object", value);
    // QJsonObject does not keep the stored member order; kinds are read in declaration order.
    const QJsonObject map = value.toObject();
    // The whole map is checked before an id is taken: an unknown kind, or an id that is not a
    // string, such as {"instruct": null}, throws instead of being skipped.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!models::parseModelKind(it.key())) {
            throw core::ConfigArgumentError(
                (QStringLiteral("`") + it.key()
                 + QStringLiteral("` is not one of the supported values: transcription, instruct"))
                    .toStdString());
        }
        if (!it.value().isString()) throwTypeError(key + QLatin1Char('.') + it.key(), "a string", it.value());
    }
    SelectedModelIds ids;
    // The kinds are listed by hand, so a new kind must be added here too, or its stored id would
    // pass the check above once parseModelKind accepts it and then be dropped.
    for (const auto kind : {models::ModelKind::transcription, models::ModelKind::instruct}) {
        const QJsonValue id = map.value(models::modelKindName(kind));
        if (id.isString()) ids.append({kind, id.toString()});
    }
    return ids;
}

// The codecs of the rows of PARLAVOX_APP_CONFIG_FIELDS: readCodec(json, key, new-record value)
// and writeCodec(value). readBool, readStrictEnum and readLenientEnum come from configjson.

template<typename T>
std::optional<T> readNullable(const QJsonObject& json, const QString& key, const std::optional<T>& initial,
                              bool (QJsonValue::*isType)() const, const char* typeName, T (*convert)(const QJsonValue&))
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) return initial;
    if (!(value.*isType)()) throwTypeError(key, typeName, value);
    return convert(value);
}

std::optional<double> readNumber(const QJsonObject& json, const QString& key, const std::optional<double>& initial)
{
    return readNullable<double>(json, key, initial, &QJsonValue::isDouble, "a number",
                                [](const QJsonValue& v) { return v.toDouble(); });
}

std::optional<QString> readText(const QJsonObject& json, const QString& key, const std::optional<QString>& initial)
{
    return readNullable<QString>(json, key, initial, &QJsonValue::isString, "a string",
                                 [](const QJsonValue& v) { return v.toString(); });
}

std::optional<core::HotkeyChord> readHotkey(const QJsonObject& json, const QString& key,
                                            const std::optional<core::HotkeyChord>& initial)
{
    const QJsonValue chord = json.value(key);
    return isAbsent(chord) ? initial : std::optional(core::HotkeyChord::fromJson(chord));
}

// An absent map reads as none, not as the new record's empty map.
std::optional<SelectedModelIds> readModelIds(const QJsonObject& json, const QString&,
                                             const std::optional<SelectedModelIds>&)
{
    return readSelectedModelIds(json);
}

core::OrderedJson writeBool(bool value)
{
    return core::OrderedJson(value);
}

template<typename T>
core::OrderedJson writeNullable(const std::optional<T>& value)
{
    return value ? core::OrderedJson(*value) : core::OrderedJson();
}

core::OrderedJson writeNumber(const std::optional<double>& value)
{
    return writeNullable(value);
}

core::OrderedJson writeText(const std::optional<QString>& value)
{
    return writeNullable(value);
}

template<typename E>
core::OrderedJson writeStrictEnum(E value)
{
    return core::OrderedJson(core::enumName(value));
}

template<typename E>
core::OrderedJson writeLenientEnum(E value)
{
    return core::OrderedJson(core::enumName(value));
}

core::OrderedJson writeHotkey(const std::optional<core::HotkeyChord>& value)
{
    return value ? value->toJson() : core::OrderedJson();
}

core::OrderedJson writeModelIds(const std::optional<SelectedModelIds>& value)
{
    core::OrderedJson models;
    if (value) {
        models = core::OrderedJson::object();
        for (const auto& [kind, id] : *value) models.insert(models::modelKindName(kind), id);
    }
    return models;
}

} // namespace

bool SelectedModelIds::operator==(const SelectedModelIds& other) const
{
    // Order is ignored: {transcription: a, instruct: b} equals the same pairs reversed. Equal size
    // plus containment is enough as long as a kind has one entry, which setSelectedModelId and the
    // JSON reader keep.
    if (size() != other.size()) return false;
    for (const auto& entry : *this) {
        if (!other.contains(entry)) return false;
    }
    return true;
}

core::OrderedJson AppConfig::toJson() const
{
    auto json = core::OrderedJson::object();
#define PARLAVOX_WRITE_FIELD(Type, name, initial, codec) json.insert(QStringLiteral(#name), write##codec(name));
    PARLAVOX_APP_CONFIG_FIELDS(PARLAVOX_WRITE_FIELD)
#undef PARLAVOX_WRITE_FIELD
    return json;
}

AppConfig AppConfig::fromJson(const QJsonObject& json)
{
    AppConfig c;
// c starts as a new record, so c.name passed as the last argument still holds the row's default:
// without a keepDataOnClose key the field stays true.
#define PARLAVOX_READ_FIELD(Type, name, initial, codec) c.name = read##codec(json, QStringLiteral(#name), c.name);
    PARLAVOX_APP_CONFIG_FIELDS(PARLAVOX_READ_FIELD)
#undef PARLAVOX_READ_FIELD
    return c;
}

void AppConfig::migrateLegacy(QJsonObject& json)
{
    // A record stored without this key counts as already set up; left to fromJson it would read as
    // false, the value of a new record.
    if (!json.contains(QStringLiteral("hasCompletedSetup"))) json.insert(QStringLiteral("hasCompletedSetup"), true);
    if (!json.contains(QStringLiteral("reportFormattingMode"))) {
        const QString legacyKey = QStringLiteral("enableLLMFormatting");
        const QJsonValue legacy = json.value(legacyKey);
        // Without the old switch the mode becomes ai, as it does for true; false gives off. The
        // new-record value local is not used here. The old key stays in the object, and a second
        // run changes nothing because the new key then exists.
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
    // Replacing in place keeps the kind's position and prevents a second entry, which
    // selectedModelIdFor would not reach.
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
    // A different chosen id survives: removing model a leaves a choice of b. The map itself stays
    // even when emptied, so it is written as {} and not null.
    config.selectedModelIds->removeIf(
        [&](const auto& entry) { return entry.first == kind && entry.second == modelId; });
}

} // namespace parlavox::application
