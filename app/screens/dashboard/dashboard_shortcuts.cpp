/*
 * Turns a chord into text in two forms: a label for people to read and a key sequence for Qt to
 * bind.
 */
#include "app/screens/dashboard/dashboard_shortcuts.h"

#include <QKeySequence>

namespace parlavox::screens {

QString shortcutLabel(const ShortcutChord& chord)
{
    QString label;
    if (chord.command) label += QStringLiteral("Ctrl+");
    if (chord.shift) label += QStringLiteral("Shift+");
    return label + chord.label;
}

std::optional<QString> shortcutHint(const ShortcutChord& chord, bool showHints)
{
    if (!showHints) return std::nullopt;
    return shortcutLabel(chord);
}

QString shortcutSequence(const ShortcutChord& chord)
{
    Qt::KeyboardModifiers modifiers;
    if (chord.command) modifiers |= Qt::ControlModifier;
    if (chord.shift) modifiers |= Qt::ShiftModifier;
    // Built from the key and never from the label, so the chord labelled "↵" gives "Return".
    return QKeySequence(QKeyCombination(modifiers, chord.key)).toString(QKeySequence::PortableText);
}

} // namespace parlavox::screens
