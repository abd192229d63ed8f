import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The bar under the dashboard while the operation queue holds something: the privacy line,
// and a chip with the running and waiting counts that opens the queue panel.
Rectangle {
    id: root
    required property QueueStatusModel queue
    signal panelRequested()

    implicitHeight: 24
    color: PxTheme.color["surface.rail"]

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: PxTheme.color["border.hairline"]
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: PxTheme.space["space.14"]
        anchors.rightMargin: PxTheme.space["space.8"]
        anchors.topMargin: 1
        spacing: PxTheme.space["space.8"]
        PxStatusDot { status: PxStatus.Ready }
        PxText {
            text: root.queue.privacyText
            typeToken: "type.pill"
            colorToken: "accent.mintInk"
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Item {
            id: chip
            objectName: "queueChip"
            implicitWidth: chipRow.implicitWidth + 2 * PxTheme.space["space.8"]
            implicitHeight: 20
            HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { id: chipTap; onTapped: root.panelRequested() }
            PxInteractionFill {
                anchors.fill: parent
                radius: 5
                row: true
                fillToken: "surface.rail"
                interactive: true
                hovered: chipHover.hovered
                pressed: chipTap.pressed
            }
            RowLayout {
                id: chipRow
                anchors.centerIn: parent
                spacing: PxTheme.space["space.6"]
                PxSpinner { size: 9 }
                PxText {
                    text: root.queue.queueText
                    typeToken: "type.pill"
                    colorToken: "accent.appInk"
                    weight: 500
                    wrapMode: Text.NoWrap
                }
            }
        }
    }
}
