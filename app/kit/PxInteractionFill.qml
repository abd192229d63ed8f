import QtQuick
import Parlavox.Kit

// The fill of a pressable box: the resting token, and while enabled the blended hover and
// pressed colours of that token with the 90 ms ease-out transition. `row` uses the
// translucent overlays over nothing instead (row hover fill).
Rectangle {
    id: root
    property string fillToken: "surface.card"
    property bool interactive: false
    property bool hovered: false
    property bool pressed: false
    property bool row: false
    property bool animate: true

    color: !interactive ? (row ? "transparent" : PxTheme.color[fillToken])
         : row ? (pressed ? PxTheme.pressedOverlay[fillToken] : hovered ? PxTheme.hoverOverlay[fillToken] : "transparent")
         : (pressed ? PxTheme.pressed[fillToken] : hovered ? PxTheme.hover[fillToken] : PxTheme.color[fillToken])

    Behavior on color {
        enabled: root.animate
        ColorAnimation { duration: 90; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
}
