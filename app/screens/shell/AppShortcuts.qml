import QtQuick
import Parlavox.Screens

// The six chords of the main window (Ctrl stands for the Command key), each with key
// repeats; none is defined while shortcuts are off.
Item {
    id: root
    required property AppShortcutIntents shortcuts
    readonly property bool on: root.shortcuts.enabled

    Shortcut {
        enabled: root.on
        sequences: ["Ctrl+N"]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("NewReportIntent")
    }
    Shortcut {
        enabled: root.on
        sequences: ["Ctrl+Shift+D"]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("ToggleDictationIntent")
    }
    // Enter is only taken while a page answers it, so that text fields keep their own.
    Shortcut {
        enabled: root.on && root.shortcuts.transcribeTakeEnabled
        sequences: ["Return", "Enter"]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("TranscribeTakeIntent")
    }
    Shortcut {
        enabled: root.on
        sequences: ["Ctrl+R"]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("FormatReportIntent")
    }
    Shortcut {
        enabled: root.on
        sequences: ["Ctrl+Shift+C"]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("CopyNoteIntent")
    }
    Shortcut {
        enabled: root.on
        sequences: ["Ctrl+,"]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("OpenSettingsIntent")
    }
}
