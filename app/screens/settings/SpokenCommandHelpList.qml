pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// Every spoken command of the interface language and what it writes.
PxModal {
    id: root
    property PxDialogRoute route
    property var rows: []
    property bool legend: false
    objectName: "spokenCommandHelp"

    requestedWidth: 460
    requestedHeight: 640

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 12
        PxText {
            text: Translator.translateKey("settingsSpokenCommandsTitle")
            typeToken: "type.panelTitle"
            colorToken: "text.title"
            Layout.fillWidth: true
        }
        PxText {
            text: Translator.translateKey("settingsSpokenCommandsIntro")
            typeToken: "type.meta"
            colorToken: "text.secondary"
            Layout.fillWidth: true
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: group.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            PxRowGroup {
                id: group
                width: parent.width
                Repeater {
                    model: root.rows
                    delegate: Item {
                        id: row
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: line.implicitHeight + 16
                        RowLayout {
                            id: line
                            x: 14
                            width: row.width - 28
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            PxText {
                                text: row.modelData.labels
                                typeToken: "type.label"
                                colorToken: "text.body"
                                Layout.fillWidth: true
                            }
                            Rectangle {
                                implicitWidth: Math.max(38, key.implicitWidth + 16)
                                implicitHeight: key.implicitHeight + 8
                                radius: 6
                                color: PxTheme.color["surface.modalRail"]
                                PxText {
                                    id: key
                                    anchors.centerIn: parent
                                    text: row.modelData.output
                                    typeToken: "mono.key"
                                    colorToken: "text.title"
                                    wrapMode: Text.NoWrap
                                }
                            }
                        }
                    }
                }
            }
        }
        PxText {
            visible: root.legend
            text: Translator.translateKey("settingsSpokenCommandsLegend")
            typeToken: "type.small"
            colorToken: "text.meta"
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PxButton {
                label: Translator.translateKey("commonClose")
                kind: PxButtonKind.Neutral
                pressHandler: () => root.route.dismiss()
            }
        }
    }
}
