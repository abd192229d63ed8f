import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// The round button that starts and stops dictation. Without a handler it keeps its colours
// and is dimmed to 0.45.
T.AbstractButton {
    id: root
    property bool recording: false
    property string tooltipLabel
    property var pressHandler: null
    property int size: PxRecordSize.Bar
    property bool showTooltip: false

    readonly property real side: PxTheme.size[size === PxRecordSize.Hero ? "size.recordHero"
        : size === PxRecordSize.Panel ? "size.recordPanel" : "size.record"]
    readonly property string fillToken: recording ? "banner.error.bg" : "accent.danger"

    enabled: typeof pressHandler === "function"
    hoverEnabled: true
    onClicked: root.pressHandler.call(null)
    opacity: enabled ? 1 : 0.45
    Accessible.name: tooltipLabel
    implicitWidth: side
    implicitHeight: side
    padding: 0

    HoverHandler { enabled: root.enabled; cursorShape: Qt.PointingHandCursor }
    PxTooltipSlot { text: root.tooltipLabel; shown: root.showTooltip && root.hovered }

    background: Item {
        PxShadow {
            visible: !root.recording
            anchors.fill: parent
            anchors.margins: -extent
            radius: root.side / 2
            elevation: "elevation.card"
        }
        PxInteractionFill {
            anchors.fill: parent
            radius: width / 2
            fillToken: root.fillToken
            interactive: root.enabled
            hovered: root.hovered
            pressed: root.down
            border.width: root.recording ? 1 : 0
            border.color: PxTheme.color["accent.danger"]
        }
    }
    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: root.recording ? 0.24 * root.side : 0.3 * root.side
            height: width
            radius: root.recording ? 2 : width / 2
            color: PxTheme.color[root.recording ? "accent.danger" : "surface.card"]
        }
    }
}
