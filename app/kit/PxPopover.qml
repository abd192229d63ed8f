import QtQuick
import Parlavox.Kit

// The popover surface: a given width and the height of its content, with the popover shadow;
// the content is clipped to the rounded shape.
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
    }
    PxRoundedClip {
        id: clipper
        anchors.fill: parent
        radius: 11
        layer.enabled: clipper.layered
        layer.effect: PxRoundedMask { radius: 11 }
        Column {
            id: column
            width: parent.width
            topPadding: 1
            bottomPadding: 1
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 11
        color: "transparent"
        border.width: 1
        border.color: PxTheme.color["border.strong"]
    }
}
