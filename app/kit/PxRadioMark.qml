import QtQuick
import Parlavox.Kit

// The 15 × 15 mark of a single choice.
Rectangle {
    property bool selected: false
    implicitWidth: 15
    implicitHeight: 15
    radius: 7.5
    color: PxTheme.color["surface.card"]
    border.width: selected ? 4.5 : 1.5
    border.color: PxTheme.color[selected ? "accent.appFill" : "border.strong"]
}
