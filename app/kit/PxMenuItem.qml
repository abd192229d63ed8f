import QtQuick
import Parlavox.Kit

// A menu row: the row hover fill over "surface.card" when it has a tap handler, and a
// separator unless it is the last item.
Item {
    id: root
    property var tapHandler: null
    property bool last: false
    default property alias content: contentArea.data
    readonly property bool pressable: typeof tapHandler === "function"

    width: parent ? parent.width : implicitWidth
    implicitWidth: contentArea.childrenRect.width + 2 * PxTheme.space["space.14"]
    implicitHeight: contentArea.childrenRect.height + 2 * PxTheme.space["space.10"]
    Accessible.role: Accessible.MenuItem

    HoverHandler { id: hover; enabled: root.pressable; cursorShape: Qt.PointingHandCursor }
    TapHandler { id: tap; enabled: root.pressable; onTapped: root.tapHandler.call(null) }

    PxInteractionFill {
        anchors.fill: parent
        anchors.margins: 1
        row: true
        fillToken: "surface.card"
        interactive: root.pressable
        hovered: hover.hovered
        pressed: tap.pressed
    }
    Rectangle {
        visible: !root.last
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: PxTheme.color["border.subtle"]
    }
    Item {
        id: contentArea
        x: PxTheme.space["space.14"]
        y: PxTheme.space["space.10"]
        width: root.width - 2 * x
        height: childrenRect.height
    }
}
