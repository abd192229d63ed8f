import QtQuick
import Parlavox.Kit

// The mark of a tone: an 8 × 8 square (corner radius 2) or a 6 × 6 dot.
Rectangle {
    property string colorToken: "accent.info"
    property bool square: false
    implicitWidth: square ? 8 : 6
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    radius: square ? 2 : 3
    color: PxTheme.color[colorToken]
}
