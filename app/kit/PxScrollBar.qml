import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// A vertical scroll bar for long lists: a slim thumb, shown while the content is longer than
// the view, stronger under the pointer and while dragged; a press on the track pages there.
// Attach it to a Flickable or ListView (T.ScrollBar.vertical) and place it beside the content.
T.ScrollBar {
    id: root

    orientation: Qt.Vertical
    policy: T.ScrollBar.AsNeeded
    hoverEnabled: true
    minimumSize: 0.05
    topPadding: PxTheme.space["space.2"]
    bottomPadding: PxTheme.space["space.2"]
    leftPadding: 0
    rightPadding: PxTheme.space["space.2"]
    implicitWidth: PxTheme.space["space.6"] + leftPadding + rightPadding
    implicitHeight: PxTheme.space["space.34"]
    visible: size < 1.0
    Accessible.role: Accessible.ScrollBar

    HoverHandler { cursorShape: Qt.ArrowCursor }

    contentItem: Rectangle {
        objectName: "scrollThumb"
        implicitWidth: PxTheme.space["space.6"]
        radius: width / 2
        color: PxTheme.color[root.pressed ? "text.meta" : root.hovered ? "text.faint" : "border.accent"]
        Behavior on color {
            ColorAnimation { duration: 90 }
        }
    }
}
