#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace parlavox::screens {

// A key chord of the dashboard: the label shown in hints, the key, and its modifiers. The
// command modifier is Ctrl on Linux; Alt is never part of a chord.
struct ShortcutChord {
    QString label;
    Qt::Key key = Qt::Key_unknown;
    bool command = false;
    bool shift = false;
};

// The six chords of the main window.
namespace chords {
inline const ShortcutChord newReport{QStringLiteral("N"), Qt::Key_N, true, false};
inline const ShortcutChord toggleDictation{QStringLiteral("D"), Qt::Key_D, true, true};
inline const ShortcutChord transcribeTake{QStringLiteral("↵"), Qt::Key_Return, false, false};
inline const ShortcutChord layOutReport{QStringLiteral("R"), Qt::Key_R, true, false};
inline const ShortcutChord copyNote{QStringLiteral("C"), Qt::Key_C, true, true};
inline const ShortcutChord openSettings{QStringLiteral(","), Qt::Key_Comma, true, false};
} // namespace chords

// The hint text of a chord with the Linux modifier names: "Ctrl+N", "Ctrl+Shift+D", "↵".
QString shortcutLabel(const ShortcutChord& chord);

// The label when hints are shown, otherwise none (the button shows no hint at all).
std::optional<QString> shortcutHint(const ShortcutChord& chord, bool showHints);

// The chord in Qt's portable key-sequence form, for binding ("Ctrl+Shift+D", "Return").
QString shortcutSequence(const ShortcutChord& chord);

} // namespace parlavox::screens
