import QtQuick
import Parlavox.Kit

// An "accent.danger" dot whose opacity runs 1.0 → 0.35 → 1.0, 1400 ms each way.
Rectangle {
    id: root
    property real size: 8
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    radius: size / 2
    color: PxTheme.color["accent.danger"]
    SequentialAnimation on opacity {
        loops: Animation.Infinite
        running: root.visible
        NumberAnimation { from: 1; to: 0.35; duration: 1400; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        NumberAnimation { from: 0.35; to: 1; duration: 1400; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
    }
}
