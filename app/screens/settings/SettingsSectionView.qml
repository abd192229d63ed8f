import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// One section of the settings window: its header (title, subtitle and, for the model
// sections, the storage caption) above its controls in a scrolling column.
Item {
    id: root
    property string title
    property string subtitle
    property string captionText: ""
    property real captionFraction: 0
    property bool hasCaption: false
    default property alias content: column.data

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 26
            Layout.rightMargin: 26
            Layout.topMargin: 22
            Layout.bottomMargin: 16
            spacing: 20
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                PxText {
                    objectName: "sectionTitle"
                    text: root.title
                    typeToken: "type.panelTitle"
                    colorToken: "text.title"
                    Layout.fillWidth: true
                }
                PxText {
                    text: root.subtitle
                    typeToken: "type.meta"
                    colorToken: "text.meta"
                    Layout.fillWidth: true
                }
            }
            StorageCaption {
                visible: root.hasCaption
                text: root.captionText
                fraction: root.captionFraction
                Layout.alignment: Qt.AlignBottom
            }
        }
        PxDivider { Layout.fillWidth: true }
        Flickable {
            id: flick
            objectName: "sectionScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: column.implicitHeight + 36
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: column
                x: 26
                y: 16
                width: flick.width - 52
                spacing: 22
            }
        }
    }
}
