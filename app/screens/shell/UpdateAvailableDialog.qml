import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// The offer of a newer release: the two versions, the skip toggle, later or download.
PxModal {
    id: root
    property PxDialogRoute route: null
    property string installedVersion
    property string latestVersion
    property bool skip: false

    requestedWidth: 520
    requestedHeight: 300

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 26
        spacing: 0

        PxText {
            Layout.fillWidth: true
            text: Translator.translateKey("updateAvailableDialogTitle")
            typeToken: "type.panelTitle"
            colorToken: "text.title"
        }
        PxText {
            Layout.topMargin: 10
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            text: Translator.translate("updateAvailableDialogDescription", {},
                                       [root.installedVersion, root.latestVersion])
            typeToken: "type.meta"
            colorToken: "text.secondary"
        }
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("updateAvailableDialogSkip")
                description: Translator.translateKey("updateAvailableDialogSkipDescription")
                PxToggle {
                    objectName: "skipToggle"
                    value: root.skip
                    changeHandler: (value) => root.skip = value
                }
            }
        }
        RowLayout {
            Layout.topMargin: 16
            Layout.alignment: Qt.AlignRight
            spacing: 8
            PxButton {
                objectName: "laterButton"
                kind: PxButtonKind.Neutral
                label: Translator.translateKey("updateAvailableDialogLater")
                pressHandler: () => root.route.close({ "download": false, "skip": root.skip })
            }
            PxButton {
                objectName: "downloadButton"
                kind: PxButtonKind.App
                label: Translator.translateKey("updateAvailableDialogDownload")
                pressHandler: () => root.route.close({ "download": true, "skip": root.skip })
            }
        }
    }
}
