import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A full-width one-line notice with a bottom border line.
Rectangle {
    id: root
    property string message
    property int tone: PxBannerTone.Info
    default property alias trailing: trailingRow.data
    readonly property var colors: PxStyle.inlineNoticeColors(tone)

    implicitWidth: row.implicitWidth + 2 * PxTheme.space["space.20"]
    implicitHeight: row.implicitHeight + 2 * PxTheme.space["space.8"]
    color: PxTheme.color[colors.fill]

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: PxTheme.color[root.colors.border]
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: PxTheme.space["space.20"]
        anchors.rightMargin: PxTheme.space["space.20"]
        anchors.topMargin: PxTheme.space["space.8"]
        anchors.bottomMargin: PxTheme.space["space.8"]
        spacing: PxTheme.space["space.12"]
        PxToneMark { colorToken: root.colors.mark; square: root.colors.squareMark }
        PxText {
            text: root.message
            typeToken: "type.control"
            colorToken: root.colors.text
            Layout.fillWidth: true
        }
        Row { id: trailingRow; spacing: PxTheme.space["space.8"] }
    }
}
