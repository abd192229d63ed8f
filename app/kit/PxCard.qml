import QtQuick
import Parlavox.Kit

// The card surface: fill, hairline (or selected) border, halo when selected, card shadow
// when elevated, a painted dashed outline when dashed, and blended hover and pressed fills
// when interactive. The content is clipped to the rounded shape and the border drawn over it.
Item {
    id: root
    property real padding: 0
    property bool selected: false
    property bool muted: false
    property bool dashed: false
    property bool elevated: false
    property var borderColor: null
    property bool interactive: false
    property bool hovered: false
    property bool pressed: false
    default property alias content: contentArea.data
    readonly property string fillToken: muted ? "surface.muted" : "surface.card"

    implicitWidth: contentArea.childrenRect.width + 2 * padding
    implicitHeight: contentArea.childrenRect.height + 2 * padding

    PxShadow {
        visible: root.selected || root.elevated
        anchors.fill: parent
        anchors.margins: -extent
        radius: 10
        elevation: root.selected ? "" : "elevation.card"
        spread: root.selected ? 3 : 0
        blur: 0
        color: root.selected ? PxTheme.color["border.halo"] : "transparent"
    }
    PxInteractionFill {
        anchors.fill: parent
        radius: 10
        fillToken: root.fillToken
        interactive: root.interactive
        hovered: root.hovered
        pressed: root.pressed
    }
    PxRoundedClip {
        id: clipper
        anchors.fill: parent
        radius: 10
        layer.enabled: clipper.layered
        layer.effect: PxRoundedMask { radius: 10 }
        Item {
            id: contentArea
            anchors.fill: parent
            anchors.margins: root.padding
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.dashed
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: root.borderColor !== null ? root.borderColor
                    : PxTheme.color[root.selected ? "border.selected" : "border.hairline"]
    }
    PxDashedCardCanvas {
        anchors.fill: parent
        visible: root.dashed
        radius: 10
        color: root.borderColor !== null ? root.borderColor : PxTheme.color["border.strong"]
    }
}
