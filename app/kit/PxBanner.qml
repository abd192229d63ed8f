import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A banner: tone mark, message (with an optional title) and actions.
Item {
    id: root
    property string message
    property int tone: PxBannerTone.Info
    property string title: ""
    property bool compact: false
    default property alias actions: actionRow.data
    readonly property var colors: PxStyle.bannerColors(tone)
    readonly property bool hasTitle: title !== ""

    implicitWidth: row.implicitWidth + 2 * row.anchors.leftMargin
    implicitHeight: row.implicitHeight + 2 * row.anchors.topMargin

    Rectangle {
        anchors.fill: parent
        visible: !root.colors.dashed
        color: PxTheme.color[root.colors.fill]
        radius: root.compact ? 7 : 8
        border.width: 1
        border.color: PxTheme.color[root.colors.border]
    }
    PxCard {
        anchors.fill: parent
        visible: root.colors.dashed
        dashed: true
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.compact ? PxTheme.space["space.10"] : PxTheme.space["space.12"]
        anchors.rightMargin: anchors.leftMargin
        anchors.topMargin: root.compact ? PxTheme.space["space.8"] : PxTheme.space["space.10"]
        anchors.bottomMargin: anchors.topMargin
        spacing: PxTheme.space["space.10"]
        PxToneMark {
            visible: root.colors.mark !== ""
            colorToken: root.colors.mark === "" ? "accent.info" : root.colors.mark
            square: root.colors.squareMark
            Layout.alignment: root.hasTitle ? Qt.AlignTop : Qt.AlignVCenter
            Layout.topMargin: root.hasTitle ? 5 : 0
        }
        ColumnLayout {
            spacing: PxTheme.space["space.2"]
            Layout.fillWidth: true
            Layout.alignment: root.hasTitle ? Qt.AlignTop : Qt.AlignVCenter
            PxText {
                visible: root.hasTitle
                text: root.title
                typeToken: "type.control"
                weight: 500
                colorToken: root.colors.title
                Layout.fillWidth: true
            }
            PxText {
                text: root.message
                typeToken: "type.meta"
                colorToken: root.colors.text
                Layout.fillWidth: true
            }
        }
        Row {
            id: actionRow
            spacing: PxTheme.space["space.8"]
            Layout.alignment: root.hasTitle ? Qt.AlignTop : Qt.AlignVCenter
        }
    }
}
