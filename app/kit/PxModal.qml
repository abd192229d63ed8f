import QtQuick
import Parlavox.Kit

// The dialog surface: the requested size, shrunk to leave 26 on each side of the window
// (never below 320 when asked for more), with the modal shadow; the content is clipped to the
// rounded shape.
Item {
    id: root
    property real requestedWidth: 460
    property real requestedHeight: 320
    default property alias content: contentArea.data
    readonly property size clamped: PxStyle.modalSize(requestedWidth, requestedHeight,
                                                      Window.width > 0 ? Window.width : requestedWidth + 52,
                                                      Window.height > 0 ? Window.height : requestedHeight + 52)

    implicitWidth: clamped.width
    implicitHeight: clamped.height
    width: implicitWidth
    height: implicitHeight

    PxShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: 13
        elevation: "elevation.modal"
    }
    Rectangle {
        anchors.fill: parent
        radius: 13
        color: PxTheme.color["surface.modal"]
    }
    PxRoundedClip {
        id: contentArea
        anchors.fill: parent
        radius: 13
        layer.enabled: contentArea.layered
        layer.effect: PxRoundedMask { radius: 13 }
    }
    Rectangle {
        anchors.fill: parent
        radius: 13
        color: "transparent"
        border.width: 1
        border.color: PxTheme.color["border.strong"]
    }
}
