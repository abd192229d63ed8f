#pragma once

#include "app/core/hotkey_chord.h"

#include <QString>

#include <array>
#include <optional>

namespace parlavox::desktop {

// One key a global chord may use: the logical key id a chord stores, its label, its codes on
// the three desktop systems (the X keysym is what the Runner grabs on Linux), and whether it
// may form a chord without Control, Alt or Meta.
struct HotkeyKey {
    qint64 logicalKeyId;
    const char* label;
    int windowsVk;
    int macKeyCode;
    quint32 x11Keysym;
    bool standalone;
};

// The 67 keys, in search order.
extern const std::array<HotkeyKey, 67> hotkeyKeys;

// The first entry with that logical key id.
std::optional<HotkeyKey> findHotkeyKey(qint64 logicalKeyId);

// The Linux names of the modifiers (Ctrl, Alt, Shift, Super, in this order) and the key's label
// joined by "+": "Ctrl+Alt+D"; "?" stands for a key outside the table.
QString formatHotkeyChord(const core::HotkeyChord& chord);

// Letters, digits, Space, editing and arrow keys need Control, Alt or Meta; function keys may
// stand alone; Control+V alone is refused; an unknown key never registers.
bool isHotkeyChordSupported(const core::HotkeyChord& chord);

} // namespace parlavox::desktop
