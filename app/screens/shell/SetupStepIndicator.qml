pragma ComponentBehavior: Bound
import QtQuick
import Parlavox.Kit

// One mark per step; the current one is long and in the accent colour.
Row {
    id: root
    property int count: 4
    property int current: 0
    spacing: 6

    Repeater {
        model: root.count
        delegate: Rectangle {
            required property int index
            readonly property bool isCurrent: index === root.current
            width: isCurrent ? 18 : 6
            height: 6
            radius: 3
            color: PxTheme.color[isCurrent ? "accent.appFill" : "border.strong"]
            Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
            Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        }
    }
}
