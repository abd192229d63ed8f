/*
 * Turns the key presses of the capture dialog into a candidate chord and, where it cannot be used,
 * the text key of the reason. handleKey drops the presses that cannot form a chord,
 * chordFromKeyEvent maps the rest to a logical key id with its modifiers, and chordProblemKey
 * judges the result. The candidate and its problem are replaced together, so canConfirm never
 * mixes two presses.
 */
#include "app/screens/settings/hotkey_capture_dialog_state.h"

#include "app/desktop/hotkey_key.h"

namespace parlavox::screens {

namespace {

constexpr qint64 kSpecialKeys = 0x100000000LL;

} // namespace

std::optional<qint64> logicalKeyIdOfQtKey(int qtKey)
{
    // Letters get the lower-case id whether or not Shift is held, as Shift is kept as a separate
    // flag: Key_D is three past Key_A, which gives 97 + 3 = 100.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'a' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    // Relies on Qt numbering the function keys consecutively: F5 is four past F1, so its id is
    // 0x100000000 + 0x801 + 4 = 0x100000805.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) return kSpecialKeys + 0x801 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Space: return 32;
    case Qt::Key_Escape: return kSpecialKeys + 0x1b;
    case Qt::Key_Insert: return kSpecialKeys + 0x407;
    case Qt::Key_Delete: return kSpecialKeys + 0x7f;
    case Qt::Key_Home: return kSpecialKeys + 0x306;
    case Qt::Key_End: return kSpecialKeys + 0x305;
    case Qt::Key_PageUp: return kSpecialKeys + 0x308;
    case Qt::Key_PageDown: return kSpecialKeys + 0x307;
    case Qt::Key_Left: return kSpecialKeys + 0x302;
    case Qt::Key_Up: return kSpecialKeys + 0x304;
    case Qt::Key_Right: return kSpecialKeys + 0x303;
    case Qt::Key_Down: return kSpecialKeys + 0x301;
    default: return std::nullopt;
    }
}

bool isHotkeyModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

std::optional<core::HotkeyChord> chordFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const std::optional<qint64> id = logicalKeyIdOfQtKey(qtKey);
    // Having an id is not enough: a key that maps to one but is absent from the hot-key table is
    // refused as well.
    if (!id || !desktop::findHotkeyKey(*id)) return std::nullopt;
    return core::HotkeyChord{*id, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
                             modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::MetaModifier)};
}

QString chordProblemKey(const std::optional<core::HotkeyChord>& candidate)
{
    if (!candidate) return QStringLiteral("hotkeyCaptureUnsupportedKey");
    const core::HotkeyChord& c = *candidate;
    // Only plain Ctrl+V matches; Ctrl+Shift+V goes on to the general check. Testing it first gives
    // it its own message, whatever the general check would say.
    if (c.keyId == 'v' && c.control && !c.alt && !c.shift && !c.meta) return QStringLiteral("hotkeyCapturePasteChord");
    if (!desktop::isHotkeyChordSupported(c)) return QStringLiteral("hotkeyCaptureNeedsModifier");
    return {};
}

HotkeyCaptureDialogState::HotkeyCaptureDialogState(core::HotkeyChord start, QObject* parent)
    : QObject(parent), start_(start)
{}

bool HotkeyCaptureDialogState::handleKey(int qtKey, int modifiers, bool autoRepeat)
{
    if (autoRepeat || isHotkeyModifierKey(qtKey)) return false;
    // Must come before the mapping: Escape has a logical id and could otherwise be taken as a
    // candidate.
    if (qtKey == Qt::Key_Escape) return true;
    // An unsupported key clears an earlier valid candidate, so confirming is blocked and the
    // preview falls back to the starting chord.
    candidate_ = chordFromKeyEvent(qtKey, Qt::KeyboardModifiers(modifiers));
    problem_ = chordProblemKey(candidate_);
    emit changed();
    return false;
}

QString HotkeyCaptureDialogState::preview() const
{
    // Linux names, as everywhere on this system: "Ctrl+Alt+D".
    return desktop::formatHotkeyChord(candidate_.value_or(start_));
}

} // namespace parlavox::screens
