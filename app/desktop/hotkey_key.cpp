/*
 * Holds the table of keys a global chord may use and answers questions about a chord from it. A
 * chord stores only a logical key id and its modifiers; the table supplies the label to show and
 * the code each platform needs for registration. Display and validation both go through
 * findHotkeyKey, so a key missing from the table can be neither named nor registered. Adding a row
 * makes a key available to all of them, and the array's size has to grow with it.
 */
#include "app/desktop/hotkey_key.h"

#include <QStringList>

namespace parlavox::desktop {

// Logical key id, label, Windows virtual key, macOS key code, X keysym, standalone.
const std::array<HotkeyKey, 67> hotkeyKeys{
    HotkeyKey{97LL, "A", 65, 0, 0x0061, false},
    HotkeyKey{98LL, "B", 66, 11, 0x0062, false},
    HotkeyKey{99LL, "C", 67, 8, 0x0063, false},
    HotkeyKey{100LL, "D", 68, 2, 0x0064, false},
    HotkeyKey{101LL, "E", 69, 14, 0x0065, false},
    HotkeyKey{102LL, "F", 70, 3, 0x0066, false},
    HotkeyKey{103LL, "G", 71, 5, 0x0067, false},
    HotkeyKey{104LL, "H", 72, 4, 0x0068, false},
    HotkeyKey{105LL, "I", 73, 34, 0x0069, false},
    HotkeyKey{106LL, "J", 74, 38, 0x006a, false},
    HotkeyKey{107LL, "K", 75, 40, 0x006b, false},
    HotkeyKey{108LL, "L", 76, 37, 0x006c, false},
    HotkeyKey{109LL, "M", 77, 46, 0x006d, false},
    HotkeyKey{110LL, "N", 78, 45, 0x006e, false},
    HotkeyKey{111LL, "O", 79, 31, 0x006f, false},
    HotkeyKey{112LL, "P", 80, 35, 0x0070, false},
    HotkeyKey{113LL, "Q", 81, 12, 0x0071, false},
    HotkeyKey{114LL, "R", 82, 15, 0x0072, false},
    HotkeyKey{115LL, "S", 83, 1, 0x0073, false},
    HotkeyKey{116LL, "T", 84, 17, 0x0074, false},
    HotkeyKey{117LL, "U", 85, 32, 0x0075, false},
    HotkeyKey{118LL, "V", 86, 9, 0x0076, false},
    HotkeyKey{119LL, "W", 87, 13, 0x0077, false},
    HotkeyKey{120LL, "X", 88, 7, 0x0078, false},
    HotkeyKey{121LL, "Y", 89, 16, 0x0079, false},
    HotkeyKey{122LL, "Z", 90, 6, 0x007a, false},
    HotkeyKey{48LL, "0", 48, 29, 0x0030, false},
    HotkeyKey{49LL, "1", 49, 18, 0x0031, false},
    HotkeyKey{50LL, "2", 50, 19, 0x0032, false},
    HotkeyKey{51LL, "3", 51, 20, 0x0033, false},
    HotkeyKey{52LL, "4", 52, 21, 0x0034, false},
    HotkeyKey{53LL, "5", 53, 23, 0x0035, false},
    HotkeyKey{54LL, "6", 54, 22, 0x0036, false},
    HotkeyKey{55LL, "7", 55, 26, 0x0037, false},
    HotkeyKey{56LL, "8", 56, 28, 0x0038, false},
    HotkeyKey{57LL, "9", 57, 25, 0x0039, false},
    HotkeyKey{4294969345LL, "F1", 112, 122, 0xffbe, true},
    HotkeyKey{4294969346LL, "F2", 113, 120, 0xffbf, true},
    HotkeyKey{4294969347LL, "F3", 114, 99, 0xffc0, true},
    HotkeyKey{4294969348LL, "F4", 115, 118, 0xffc1, true},
    HotkeyKey{4294969349LL, "F5", 116, 96, 0xffc2, true},
    HotkeyKey{4294969350LL, "F6", 117, 97, 0xffc3, true},
    HotkeyKey{4294969351LL, "F7", 118, 98, 0xffc4, true},
    HotkeyKey{4294969352LL, "F8", 119, 100, 0xffc5, true},
    HotkeyKey{4294969353LL, "F9", 120, 101, 0xffc6, true},
    HotkeyKey{4294969354LL, "F10", 121, 109, 0xffc7, true},
    HotkeyKey{4294969355LL, "F11", 122, 103, 0xffc8, true},
    HotkeyKey{4294969356LL, "F12", 123, 111, 0xffc9, true},
    HotkeyKey{4294969357LL, "F13", 124, 105, 0xffca, true},
    HotkeyKey{4294969358LL, "F14", 125, 107, 0xffcb, true},
    HotkeyKey{4294969359LL, "F15", 126, 113, 0xffcc, true},
    HotkeyKey{4294969360LL, "F16", 127, 106, 0xffcd, true},
    HotkeyKey{4294969361LL, "F17", 128, 64, 0xffce, true},
    HotkeyKey{4294969362LL, "F18", 129, 79, 0xffcf, true},
    HotkeyKey{4294969363LL, "F19", 130, 80, 0xffd0, true},
    HotkeyKey{4294969364LL, "F20", 131, 90, 0xffd1, true},
    HotkeyKey{32LL, "Space", 32, 49, 0x0020, false},
    HotkeyKey{4294968327LL, "Insert", 45, 114, 0xff63, false},
    HotkeyKey{4294967423LL, "Delete", 46, 117, 0xffff, false},
    HotkeyKey{4294968070LL, "Home", 36, 115, 0xff50, false},
    HotkeyKey{4294968069LL, "End", 35, 119, 0xff57, false},
    HotkeyKey{4294968072LL, "Page Up", 33, 116, 0xff55, false},
    HotkeyKey{4294968071LL, "Page Down", 34, 121, 0xff56, false},
    HotkeyKey{4294968066LL, "←", 37, 123, 0xff51, false},
    HotkeyKey{4294968068LL, "↑", 38, 126, 0xff52, false},
    HotkeyKey{4294968067LL, "→", 39, 124, 0xff53, false},
    HotkeyKey{4294968065LL, "↓", 40, 125, 0xff54, false},
};

// Scans the rows in order and returns a copy of the first match, so ids should stay unique: a
// second row with the same id would not be found.
std::optional<HotkeyKey> findHotkeyKey(qint64 logicalKeyId)
{
    for (const HotkeyKey& key : hotkeyKeys) {
        if (key.logicalKeyId == logicalKeyId) return key;
    }
    return std::nullopt;
}

// Modifiers come in a fixed order, whatever order they were pressed in: control and shift with key
// id 100 give "Ctrl+Shift+D". The meta key is shown as "Super" on each platform.
QString formatHotkeyChord(const core::HotkeyChord& chord)
{
    QStringList parts;
    if (chord.control) parts << QStringLiteral("Ctrl");
    if (chord.alt) parts << QStringLiteral("Alt");
    if (chord.shift) parts << QStringLiteral("Shift");
    if (chord.meta) parts << QStringLiteral("Super");
    const auto key = findHotkeyKey(chord.keyId);
    // The arrow labels lie outside Latin-1, so the text has to be read as UTF-8. An id not in the
    // table shows as "?", which keeps a chord with an unknown key printable, for example "Ctrl+?".
    parts << (key ? QString::fromUtf8(key->label) : QStringLiteral("?"));
    return parts.join(QLatin1Char('+'));
}

// The tests run from refusals to permissions, and their order matters: Ctrl+V has to be refused
// before the general rule for modifiers would accept it.
bool isHotkeyChordSupported(const core::HotkeyChord& chord)
{
    const auto key = findHotkeyKey(chord.keyId);
    if (!key) return false;
    // 118 is the id of V in the table. Plain Ctrl+V is the usual paste shortcut on Windows and
    // Linux, which a global registration would take from other applications. With one more
    // modifier, as in Ctrl+Shift+V, the chord passes.
    if (chord.control && !chord.alt && !chord.shift && !chord.meta && chord.keyId == 118) return false;
    // The function keys F1 to F20 are accepted with no modifier at all.
    if (key->standalone) return true;
    // Shift alone is not enough: Shift+A is refused, since it is how a capital A is typed, while
    // Alt+A and Ctrl+Shift+A are accepted. Space or Delete with no modifier is refused here too.
    return chord.control || chord.alt || chord.meta;
}

} // namespace parlavox::desktop
