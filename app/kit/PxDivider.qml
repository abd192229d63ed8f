import QtQuick
import Parlavox.Kit

// A one-pixel line across the available width.
Rectangle {
    property bool subtle: false
    implicitWidth: 100
    implicitHeight: 1
    height: 1
    color: PxTheme.color[subtle ? "border.subtle" : "border.hairline"]
}
