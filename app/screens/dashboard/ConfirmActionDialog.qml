import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// Asks to confirm a destructive action; closes with true only from its danger button.
PxModal {
    id: root
    required property ReportDialogs dialogs
    property PxDialogRoute route
    requestedWidth: 460
    requestedHeight: 220

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: PxTheme.space["space.20"]
        spacing: PxTheme.space["space.10"]
        PxText { text: root.dialogs.confirmTitle; typeToken: "type.panelTitle"; colorToken: "text.title"; Layout.fillWidth: true }
        PxText {
            objectName: "confirmDescription"
            text: root.dialogs.confirmDescription
            typeToken: "type.meta"
            colorToken: "text.secondary"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: PxTheme.space["space.8"]
            Item { Layout.fillWidth: true }
            PxButton {
                objectName: "confirmCancel"
                label: root.dialogs.cancelLabel
                pressHandler: () => { if (root.route) root.route.close(false) }
            }
            PxButton {
                objectName: "confirmAccept"
                kind: PxButtonKind.Danger
                label: root.dialogs.confirmLabel
                pressHandler: () => { if (root.route) root.route.close(true) }
            }
        }
    }
}
