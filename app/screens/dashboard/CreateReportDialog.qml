import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// Asks for a new report's title. Confirming gives the typed text (the caller trims it and
// keeps the default title when nothing is left); skipping gives no answer.
PxModal {
    id: root
    required property ReportDialogs dialogs
    property PxDialogRoute route
    requestedWidth: 460
    requestedHeight: 240

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: PxTheme.space["space.20"]
        spacing: PxTheme.space["space.10"]
        PxText { text: root.dialogs.createTitle; typeToken: "type.panelTitle"; colorToken: "text.title"; Layout.fillWidth: true }
        PxText {
            text: root.dialogs.createDescription
            typeToken: "type.meta"
            colorToken: "text.secondary"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            elide: Text.ElideRight
        }
        PxTextInput {
            id: field
            objectName: "createReportTitle"
            Layout.fillWidth: true
            typeToken: "type.control"
            hint: root.dialogs.proposedTitle
            autofocus: true
            submitHandler: (text) => { if (root.route) root.route.close(text) }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: PxTheme.space["space.8"]
            Item { Layout.fillWidth: true }
            PxButton {
                objectName: "createReportSkip"
                label: root.dialogs.createSkipLabel
                pressHandler: () => { if (root.route) root.route.dismiss() }
            }
            PxButton {
                objectName: "createReportConfirm"
                kind: PxButtonKind.App
                label: root.dialogs.createConfirmLabel
                pressHandler: () => { if (root.route) root.route.close(field.text) }
            }
        }
    }
}
