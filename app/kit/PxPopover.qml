import QtQuick
import Parlavox.Kit

// The popover surface: a given width and the height of its content, with the popover shadow.
Item {
    id: root
    property real popoverWidth: 232
    default property alias content: column.data

    implicitWidth: popoverWidth
    implicitHeight: column.implicitHeight
    width: implicitWidth
    height: implicitHeight

    PxShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: 11
        elevation: "elevation.popover"
    }
    Rectangle {
        anchors.fill: parent
        radius: 11
        color: PxTheme.color["surface.card"]
        border.width: 1
        border.color: PxTheme.color["border.strong"]
    }
    Column {
        id: column
        width: parent.width
        topPadding: 1
        bottomPadding: 1
    }
}
