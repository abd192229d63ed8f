import QtQuick
import Parlavox.Screens

// The six chords of the main window (Ctrl stands for the Command key), each with key repeats,
// leading to the intents the page on screen answers. None is defined while shortcuts are off;
// a chord whose intent no page enables now leaves its keys to the rest of the window.
Item {
    id: root
    required property AppShortcutIntents shortcuts
    readonly property bool on: root.shortcuts.enabled
    readonly property var answers: root.shortcuts.enabledIntents

    Shortcut {
        enabled: root.on && root.answers["NewReportIntent"] === true
        sequences: [root.shortcuts.newReportSequence]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("NewReportIntent")
    }
    Shortcut {
        enabled: root.on && root.answers["ToggleDictationIntent"] === true
        sequences: [root.shortcuts.toggleDictationSequence]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("ToggleDictationIntent")
    }
    // Enter stays with a text field that has the focus.
    Shortcut {
        enabled: root.on && root.answers["TranscribeTakeIntent"] === true
                 && !root.shortcuts.isTextEntry(root.Window.activeFocusItem)
        sequences: root.shortcuts.transcribeTakeSequences
        autoRepeat: true
        onActivated: root.shortcuts.trigger("TranscribeTakeIntent")
    }
    Shortcut {
        enabled: root.on && root.answers["FormatReportIntent"] === true
        sequences: [root.shortcuts.formatReportSequence]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("FormatReportIntent")
    }
    Shortcut {
        enabled: root.on && root.answers["CopyNoteIntent"] === true
        sequences: [root.shortcuts.copyNoteSequence]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("CopyNoteIntent")
    }
    Shortcut {
        enabled: root.on && root.answers["OpenSettingsIntent"] === true
        sequences: [root.shortcuts.openSettingsSequence]
        autoRepeat: true
        onActivated: root.shortcuts.trigger("OpenSettingsIntent")
    }
}
