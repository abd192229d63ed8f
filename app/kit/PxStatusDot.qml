import QtQuick
import Parlavox.Kit

// The six-state status mark, at its status's default size unless given one.
Item {
    id: root
    property int status: PxStatus.Ready
    property real size: 0
    readonly property var look: PxStyle.statusLook(status)
    readonly property real side: size > 0 ? size : look.size

    implicitWidth: side
    implicitHeight: side

    Rectangle {
        anchors.fill: parent
        visible: root.look.shape === "square" || root.look.shape === "ring"
        radius: root.look.shape === "ring" ? width / 2 : 2
        color: root.look.shape === "ring" ? "transparent" : PxTheme.color[root.look.color]
        border.width: root.look.shape === "ring" ? 1.5 : 0
        border.color: PxTheme.color[root.look.color]
    }
    PxSpinner {
        visible: root.look.shape === "spinner"
        size: root.side
        colorToken: root.look.color
    }
    PxPulsingDot {
        visible: root.look.shape === "pulse"
        size: root.side
    }
}
