import QtQuick
import Parlavox.Kit

// A painted arc turning once every 900 ms for as long as it is shown.
PxArcSpinnerCanvas {
    id: root
    property real size: 11
    property string colorToken: "accent.app"
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    color: PxTheme.color[colorToken]
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
