import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// The round play/pause button of a take; a dashed ring as placeholder. Its tooltip shows
// whether or not it has a handler.
T.AbstractButton {
    id: root
    property bool playing: false
    property string tooltipLabel
    property var pressHandler: null
    property bool placeholder: false

    readonly property real side: PxTheme.size["size.playButton"]

    enabled: !placeholder && typeof pressHandler === "function"
    hoverEnabled: true
    onClicked: root.pressHandler.call(null)
    Accessible.name: tooltipLabel
    implicitWidth: side
    implicitHeight: side
    padding: 0

    HoverHandler { enabled: root.enabled; cursorShape: Qt.PointingHandCursor }
    PxTooltipSlot { text: root.tooltipLabel; shown: !root.placeholder && root.hovered }

    background: Item {
        PxDashedRingCanvas {
            anchors.fill: parent
            visible: root.placeholder
            color: PxTheme.color["border.strong"]
        }
        // Playing: blended fills over "accent.app"; idle: the row hover fill over "surface.card".
        PxInteractionFill {
            anchors.fill: parent
            visible: !root.placeholder
            radius: width / 2
            fillToken: root.playing ? "accent.app" : "surface.card"
            row: !root.playing
            interactive: root.enabled
            hovered: root.hovered
            pressed: root.down
            border.width: root.playing ? 0 : 1
            border.color: PxTheme.color["border.strong"]
        }
    }
    contentItem: Item {
        PxGlyphIcon {
            anchors.centerIn: parent
            visible: !root.placeholder
            glyph: root.playing ? PxGlyph.Pause : PxGlyph.Play
            size: 0.46 * root.side
            color: PxTheme.color[root.playing ? "text.onAccent" : "text.button"]
        }
    }
}
