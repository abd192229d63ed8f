import QtQuick
import Parlavox.Kit

// A control's tooltip, made only while it shows: most controls of a screen are never hovered.
Loader {
    id: root
    property string text
    property bool shown: false

    anchors.fill: parent
    active: shown
    sourceComponent: PxTooltip {
        text: root.text // qmllint disable unqualified
        visible: true
    }
}
