#pragma once

#include "app/core/ordered_json.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

namespace parlavox::core {

// The global hot-key combination: a logical key id and four modifiers.
struct HotkeyChord {
    qint64 keyId = 100; // the letter D
    bool control = true;
    bool alt = true;
    bool shift = false;
    bool meta = false;

    // control+alt+D
    static const HotkeyChord defaultChord;

    // {"keyId", "control", "alt", "shift", "meta"} in this order.
    OrderedJson toJson() const;
    // "keyId" must be a number (truncated to an integer); a modifier reads false when absent
    // or null and must otherwise be a boolean. Throws ConfigTypeError.
    static HotkeyChord fromJson(const QJsonValue& value);

    QString toString() const;

    bool operator==(const HotkeyChord&) const = default;
};

inline size_t qHash(const HotkeyChord& chord, size_t seed = 0)
{
    return qHashMulti(seed, chord.keyId, chord.control, chord.alt, chord.shift, chord.meta);
}

} // namespace parlavox::core
