/*
 * Converts a hot-key chord to JSON, back from it, and to readable text. Reading checks the object
 * and its key id first, then fills a fresh chord, so a malformed value throws before anything is
 * returned.
 */
#include "app/core/hotkey_chord.h"

#include "app/core/config_json.h"

#include <cmath>
#include <limits>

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
    // NaN must be stopped here: it would pass both range comparisons below and reach the cast.
    if (!key.isDouble() || !std::isfinite(key.toDouble())) throwTypeError(QStringLiteral("keyId"), "a number", key);
    HotkeyChord chord;
    // Truncated, and held to the integer range (a cast from beyond it is undefined).
    const double truncated = std::trunc(key.toDouble());
    // 100.9 becomes 100. The upper test includes 2^63 because that is one above the largest
    // qint64, while -2^63 itself fits and is cast normally.
    chord.keyId = truncated >= 0x1p63 ? std::numeric_limits<qint64>::max()
        : truncated < -0x1p63         ? std::numeric_limits<qint64>::min()
                                      : static_cast<qint64>(truncated);
    // Absent modifiers read as false, not as the struct's defaults: {"keyId": 100} gives D alone,
    // not control+alt+D.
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
