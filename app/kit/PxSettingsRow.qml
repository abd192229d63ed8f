import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A settings row: label, description and optional link, then the trailing control.
Item {
    id: root
    property string label
    property string description
    property Component link: null
    default property alias trailing: trailingArea.data

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth + 2 * PxTheme.space["space.16"]
    implicitHeight: row.implicitHeight + 2 * PxTheme.space["space.12"]

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: PxTheme.space["space.16"]
        anchors.rightMargin: PxTheme.space["space.16"]
        anchors.topMargin: PxTheme.space["space.12"]
        anchors.bottomMargin: PxTheme.space["space.12"]
        spacing: PxTheme.space["space.16"]
        ColumnLayout {
            spacing: PxTheme.space["space.2"]
            Layout.fillWidth: true
            PxText { text: root.label; typeToken: "type.label"; colorToken: "text.title"; Layout.fillWidth: true }
            PxText { text: root.description; typeToken: "type.meta"; colorToken: "text.meta"; Layout.fillWidth: true }
            Loader {
                active: root.link !== null
                visible: active
                sourceComponent: root.link
                Layout.topMargin: 4
            }
        }
        // Only the visible controls take room, centred on the row.
        Row {
            id: trailingArea
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        }
    }
}
