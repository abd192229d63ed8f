import QtQuick
import Parlavox.Kit

// A small label on a tone's fill.
Rectangle {
    id: root
    property alias text: label.text
    property int tone: PxPillTone.Neutral
    readonly property var colors: PxStyle.pillColors(tone)
    implicitWidth: label.implicitWidth + 2 * PxTheme.space["space.8"]
    implicitHeight: label.implicitHeight + 2 * PxTheme.space["space.4"]
    radius: 5
    color: PxTheme.color[colors.fill]
    PxText {
        id: label
        anchors.centerIn: parent
        typeToken: "type.pill"
        colorToken: root.colors.ink
        wrapMode: Text.NoWrap
    }
}
