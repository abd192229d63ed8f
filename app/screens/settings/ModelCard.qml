pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// One catalogue model: status, name, size and description, the download bar and its buttons.
// The roles of a ModelCardList row.
Item {
    id: root
    required property string modelId
    required property string title
    required property string subtitle
    required property int status
    required property string statusLabel
    required property bool statusReady
    required property bool selected
    required property string selectedLabel
    required property bool hasProgress
    required property real progress
    required property string progressText
    required property string explanation
    required property bool tappable
    required property var actions
    required property bool spinner
    signal actionRequested(string action)
    signal tapped()

    objectName: "modelCard:" + modelId
    implicitHeight: body.implicitHeight + 28
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: selected

    PxCard {
        anchors.fill: parent
        selected: root.selected
        interactive: root.tappable
        hovered: tapArea.containsMouse
        pressed: tapArea.pressed
        borderColor: root.explanation !== "" ? PxTheme.color["banner.error.border"]
                   : root.selected ? null : PxTheme.color["border.strong"]
    }
    // Taps anywhere on the card (the buttons above it take their own).
    MouseArea {
        id: tapArea
        objectName: "cardTapArea"
        anchors.fill: parent
        enabled: root.tappable
        hoverEnabled: root.tappable
        cursorShape: root.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }
    ColumnLayout {
        id: body
        x: 16
        y: 14
        width: root.width - 32
        spacing: 3
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 23
            spacing: 0
            Item {
                implicitWidth: 11
                implicitHeight: 11
                PxStatusDot { anchors.centerIn: parent; status: root.status }
            }
            PxText {
                text: root.title
                typeToken: "type.body"
                colorToken: "text.title"
                weight: 500
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.leftMargin: 16
                Layout.fillWidth: root.selectedLabel === ""
            }
            PxPill {
                objectName: "selectedPill"
                visible: root.selectedLabel !== ""
                text: root.selectedLabel
                tone: PxPillTone.Mint
                Layout.leftMargin: 9
            }
            Item { Layout.fillWidth: root.selectedLabel !== ""; Layout.minimumWidth: 16 }
            Row {
                spacing: 8
                Repeater {
                    model: root.actions
                    delegate: PxButton {
                        required property var modelData
                        objectName: "action:" + modelData.name
                        label: modelData.label
                        kind: modelData.kind
                        size: 1 // PxButtonSize.Row: the linter takes "Row" for the positioner
                        pressHandler: modelData.enabled ? () => root.actionRequested(modelData.name) : null
                    }
                }
            }
            Item {
                visible: root.spinner
                implicitWidth: 23
                implicitHeight: 23
                PxSpinner { anchors.centerIn: parent; size: 11 }
            }
        }
        RowLayout {
            visible: root.hasProgress
            Layout.fillWidth: true
            Layout.leftMargin: 27
            spacing: 10
            PxProgressTrack {
                objectName: "downloadProgress"
                fraction: root.progress
                Layout.fillWidth: true
            }
            PxText {
                text: root.progressText
                typeToken: "mono.meta"
                colorToken: "text.meta"
                wrapMode: Text.NoWrap
            }
        }
        PxText {
            objectName: "cardDetail"
            visible: !root.hasProgress
            text: root.explanation !== "" ? root.explanation : root.subtitle
            typeToken: "type.meta"
            colorToken: root.explanation !== "" ? "accent.dangerInk" : "text.meta"
            Layout.fillWidth: true
            Layout.leftMargin: 27
        }
        PxText {
            objectName: "statusLabel"
            visible: !root.hasProgress && root.explanation === ""
            text: root.statusLabel
            typeToken: "type.control"
            colorToken: root.statusReady ? "accent.mintInk" : "text.meta"
            Layout.fillWidth: true
            Layout.leftMargin: 27
            Layout.topMargin: 2
        }
    }
}
