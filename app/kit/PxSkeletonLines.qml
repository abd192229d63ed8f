pragma ComponentBehavior: Bound
import QtQuick
import Parlavox.Kit

// Loading placeholder: three bars at 96 %, 88 % and 54 % of the width.
Column {
    id: root
    spacing: PxTheme.space["space.6"]
    Repeater {
        model: [0.96, 0.88, 0.54]
        delegate: Rectangle {
            required property real modelData
            required property int index
            width: root.width * modelData
            height: 9
            radius: 5
            color: PxTheme.color[index < 2 ? "track.skeleton" : "track.skeletonFaint"]
        }
    }
}
