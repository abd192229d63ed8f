pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The live queue panel at the bottom right of the window: one row per queued operation, in
// queue order, following the queue while it is open. A tap outside the panel closes it.
Item {
    id: root
    required property QueueStatusModel queue
    property PxDialogRoute route

    implicitWidth: Window.width
    implicitHeight: Window.height

    TapHandler { onTapped: if (root.route) root.route.dismiss() }

    PxPopover {
        objectName: "queuePanel"
        popoverWidth: 392
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 32

        PxMenuItem {
            ColumnLayout {
                width: parent.width
                spacing: PxTheme.space["space.2"]
                PxText { text: root.queue.panelTitle; typeToken: "type.tab"; colorToken: "text.title"; weight: 500; Layout.fillWidth: true }
                PxText { text: root.queue.panelSubtitle; typeToken: "type.meta"; colorToken: "text.meta"; Layout.fillWidth: true }
            }
        }
        Repeater {
            model: root.queue
            delegate: PxMenuItem {
                id: entry
                required property int index
                required property string title
                required property bool running
                required property string stateText
                required property string kindText
                // The panel's scope can end before its rows when the route goes.
                last: root ? index === root.queue.count - 1 : false
                RowLayout {
                    width: parent.width
                    spacing: PxTheme.space["space.10"]
                    PxStatusDot { status: entry.running ? PxStatus.Working : PxStatus.Waiting }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: PxTheme.space["space.2"]
                        PxText { text: entry.kindText; typeToken: "type.small"; colorToken: "text.meta"; wrapMode: Text.NoWrap; elide: Text.ElideRight; Layout.fillWidth: true }
                        PxText { text: entry.title; typeToken: "type.label"; colorToken: "text.title"; wrapMode: Text.NoWrap; elide: Text.ElideRight; Layout.fillWidth: true }
                    }
                    PxText {
                        text: entry.stateText
                        typeToken: "type.small"
                        colorToken: entry.running ? "accent.appInk" : "text.meta"
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
    }
}
