import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// While the window closes with work under way: the data is being written, and the takes not
// yet transcribed are kept for the next start. Closed by the close itself.
PxModal {
    id: root
    property PxDialogRoute route: null
    // Some takes were waiting for, or undergoing, their transcription.
    property bool takesKept: false

    requestedWidth: 480
    requestedHeight: 170

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 26
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PxSpinner { size: 12 }
            PxText {
                Layout.fillWidth: true
                text: Translator.translateKey("closingTitle")
                typeToken: "type.panelTitle"
                colorToken: "text.title"
            }
        }
        PxText {
            objectName: "closingDescription"
            Layout.topMargin: 10
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            text: Translator.translateKey("closingDescription")
                  + (root.takesKept ? " " + Translator.translateKey("closingTakesKeptDescription") : "")
            typeToken: "type.meta"
            colorToken: "text.secondary"
        }
    }
}
