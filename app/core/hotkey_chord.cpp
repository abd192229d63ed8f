#include "app/core/hotkey_chord.h"

#include "app/core/app_config_json.h"

#include <cmath>

namespace parlavox::core {

const HotkeyChord HotkeyChord::defaultChord{};

OrderedJson HotkeyChord::toJson() const
{
    auto json = OrderedJson::object();
    json.insert(QStringLiteral("keyId"), keyId);
    json.insert(QStringLiteral("control"), control);
    json.insert(QStringLiteral("alt"), alt);
    json.insert(QStringLiteral("shift"), shift);
    json.insert(QStringLiteral("meta"), meta);
    return json;
}

HotkeyChord HotkeyChord::fromJson(const QJsonValue& value)
{
    using namespace configjson;
    if (!value.isObject()) throwTypeError(QStringLiteral("globalHotkey"), "an object", value);
    const QJsonObject json = value.toObject();
    const QJsonValue key = json.value(QStringLiteral("keyId"));
    if (!key.isDouble() || !std::isfinite(key.toDouble())) throwTypeError(QStringLiteral("keyId"), "a number", key);
    HotkeyChord chord;
    chord.keyId = static_cast<qint64>(std::trunc(key.toDouble()));
    chord.control = readBool(json, QStringLiteral("control"), false);
    chord.alt = readBool(json, QStringLiteral("alt"), false);
    chord.shift = readBool(json, QStringLiteral("shift"), false);
    chord.meta = readBool(json, QStringLiteral("meta"), false);
    return chord;
}

QString HotkeyChord::toString() const
{
    auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("HotkeyChord(keyId: %1, control: %2, alt: %3, shift: %4, meta: %5)")
        .arg(keyId)
        .arg(flag(control), flag(alt), flag(shift), flag(meta));
}

} // namespace parlavox::core
