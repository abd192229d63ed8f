import QtQuick
import Parlavox.Kit
import Parlavox.Screens

// The laid-out note in an editable card; refilled only on a new selection or a new layout.
PxCard {
    id: root
    required property ReportEditorPaneState paneState
    readonly property var texts: paneState.text
    padding: PxTheme.space["space.16"]

    PxTextInput {
        id: noteField
        objectName: "noteField"
        width: root.width - 2 * root.padding
        bare: true
        maximumLines: 0
        typeToken: "type.body"
        hint: root.texts.documentNotePlaceholder
        text: root.paneState.noteText
        changeHandler: (text) => root.paneState.editNote(text)
        Connections {
            target: root.paneState
            function onNoteRefill(text) { noteField.text = text }
        }
    }
}
