import QtQuick
import Parlavox.Kit

// A rounded bar of height "size.track" filled to a fraction (clamped to 0..1).
Rectangle {
    id: root
    property real fraction: 0
    implicitWidth: 120
    implicitHeight: PxTheme.size["size.track"]
    height: implicitHeight
    radius: 4
    clip: true
    color: PxTheme.color["track.progress"]
    Rectangle {
        height: parent.height
        width: parent.width * Math.max(0, Math.min(1, root.fraction))
        radius: 4
        color: PxTheme.color["accent.app"]
    }
}
