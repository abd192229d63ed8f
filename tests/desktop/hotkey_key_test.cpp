/*
 * Checks the table of keys allowed in a global hotkey, the rule that accepts or refuses a chord,
 * and the text shown for it. A chord names its key by logical id, which is looked up in the table
 * to find the code for each platform.
 */
#include "app/desktop/hotkey_key.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace parlavox::desktop;
using parlavox::core::HotkeyChord;

namespace {

// Keys that type a character use its code, in lower case for letters: 100 is "d". The others have
// large ids outside that range.
constexpr qint64 keyD = 100, keyV = 118, keyA = 97, keyF5 = 4294969349LL, keySpace = 32, keyLeft = 4294968066LL;

TEST(HotkeyKeys, TheTableHoldsSixtySevenDistinctKeys)
{
    QSet<qint64> ids;
    QSet<quint32> keysyms;
    // Sets drop repeats, so two of the 67 keys sharing an id or a keysym would leave only 66
    // entries.
    for (const HotkeyKey& key : hotkeyKeys) {
        ids.insert(key.logicalKeyId);
        keysyms.insert(key.x11Keysym);
    }
    EXPECT_EQ(ids.size(), 67);
    EXPECT_EQ(keysyms.size(), 67) << "each key grabs its own X key";
    const auto d = findHotkeyKey(keyD);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->windowsVk, 68);
    EXPECT_EQ(d->macKeyCode, 2);
    EXPECT_EQ(d->x11Keysym, 0x64u);
    EXPECT_EQ(findHotkeyKey(4294969364LL)->x11Keysym, 0xffd1u) << "F20";
    EXPECT_EQ(findHotkeyKey(4294968071LL)->x11Keysym, 0xff56u) << "Page Down is X's Next";
    EXPECT_FALSE(findHotkeyKey(65).has_value()) << "upper-case ids are not keys";
}

TEST(HotkeyKeys, ChordSupport)
{
    struct Case {
        const char* why;
        HotkeyChord chord;
        bool supported;
    };
    // The flags are Control, Alt, Shift and Super, in that order. Typing keys need more than
    // Shift, while F5 may stand alone.
    const Case cases[] = {
        {"the default Control+Alt+D", HotkeyChord{}, true},
        {"Control+V alone is the paste chord", {keyV, true, false, false, false}, false},
        {"Control+Shift+V", {keyV, true, false, true, false}, true},
        {"Alt+V", {keyV, false, true, false, false}, true},
        {"Shift+F5", {keyF5, false, false, true, false}, true},
        {"F5 alone", {keyF5, false, false, false, false}, true},
        {"Shift+A", {keyA, false, false, true, false}, false},
        {"A alone", {keyA, false, false, false, false}, false},
        {"Super+Space", {keySpace, false, false, false, true}, true},
        {"an arrow with Control", {keyLeft, true, false, false, false}, true},
        {"a key outside the table", {12345, true, true, false, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(isHotkeyChordSupported(c.chord), c.supported);
    }
}

TEST(HotkeyKeys, FormatsWithTheLinuxModifierNames)
{
    struct Case {
        HotkeyChord chord;
        const char* text;
    };
    // Modifiers appear in a fixed order, and a key missing from the table is shown as "?" instead
    // of failing.
    const Case cases[] = {
        {HotkeyChord{}, "Ctrl+Alt+D"},
        {{keyF5, false, false, false, false}, "F5"},
        {{keyLeft, true, true, true, true}, "Ctrl+Alt+Shift+Super+←"},
        {{12345, true, false, false, false}, "Ctrl+?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatHotkeyChord(c.chord), QString::fromUtf8(c.text));
    }
}

} // namespace
