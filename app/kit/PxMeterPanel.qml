import QtQuick
import Parlavox.Kit

// A level meter on a dark strip (near-black in both themes), 0.7 × the panel's height.
Rectangle {
    id: root
    property var levels: []
    property bool held: false
    implicitWidth: 200
    implicitHeight: PxTheme.size["size.meterPanel"]
    color: PxTheme.color["surface.meter"]
    radius: 9
    border.width: 1
    border.color: PxTheme.color["border.strong"]
    PxLevelMeter {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        height: 0.7 * root.height
        levels: root.levels
        held: root.held
    }
}
