import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// While the window closes: a dropped file is still being converted; the window closes once its
// take is queued, which keeps it for the next start. Closed by the close itself.
PxModal {
    id: root
    property PxDialogRoute route: null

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
                text: Translator.translateKey("closeAfterImportTitle")
                typeToken: "type.panelTitle"
                colorToken: "text.title"
            }
        }
        PxText {
            objectName: "closeAfterImportDescription"
            Layout.topMargin: 10
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            text: Translator.translateKey("closeAfterImportDescription")
            typeToken: "type.meta"
            colorToken: "text.secondary"
        }
    }
}
