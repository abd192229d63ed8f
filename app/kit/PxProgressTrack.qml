import QtQuick
import Parlavox.Kit

// A rounded bar of height "size.track" filled to a fraction (clamped to 0..1), or, while
// indeterminate, crossed by a segment: work goes on whose share is not known.
Rectangle {
    id: root
    property real fraction: 0
    property bool indeterminate: false
    implicitWidth: 120
    implicitHeight: PxTheme.size["size.track"]
    height: implicitHeight
    radius: 4
    clip: true
    color: PxTheme.color["track.progress"]
    Rectangle {
        visible: !root.indeterminate
        height: parent.height
        width: parent.width * Math.max(0, Math.min(1, root.fraction))
        radius: 4
        color: PxTheme.color["accent.app"]
    }
    Rectangle {
        id: segment
        objectName: "indeterminateSegment"
        visible: root.indeterminate
        height: parent.height
        width: parent.width / 3
        radius: 4
        color: PxTheme.color["accent.app"]
        NumberAnimation on x {
            running: root.indeterminate && root.visible
            loops: Animation.Infinite
            from: -segment.width
            to: root.width
            duration: 1400
            easing.type: Easing.InOutQuad
        }
    }
}
