import QtQuick
import Parlavox.Kit

// The application's three-bar mark, 43/44 as wide as it is high.
PxMarkCanvas {
    property real barHeight: 22
    implicitWidth: barHeight * 43 / 44
    implicitHeight: barHeight
    width: implicitWidth
    height: implicitHeight
    lowColor: PxTheme.color["mark.barLow"]
    midColor: PxTheme.color["mark.barMid"]
    highColor: PxTheme.color["mark.barHigh"]
}
