import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// The square icon button. Disabled exactly when it has no press handler.
T.AbstractButton {
    id: root
    property int glyph: PxGlyph.Check
    property string tooltipLabel
    property var pressHandler: null
    property int kind: PxGlyphButtonKind.Neutral
    property int size: PxGlyphButtonSize.Regular
    property real explicitSize: 0
    property bool showTooltip: false

    readonly property real side: explicitSize > 0 ? explicitSize
        : PxTheme.size[size === PxGlyphButtonSize.Row ? "size.glyphButtonRow" : "size.glyphButton"]
    readonly property var colors: PxStyle.glyphButtonColors(kind, enabled)

    enabled: typeof pressHandler === "function"
    hoverEnabled: true
    onClicked: root.pressHandler.call(null)
    Accessible.name: tooltipLabel
    implicitWidth: side
    implicitHeight: side
    padding: 0

    HoverHandler { enabled: root.enabled; cursorShape: Qt.PointingHandCursor }
    PxTooltipSlot { text: root.tooltipLabel; shown: root.showTooltip && root.hovered }

    background: PxInteractionFill {
        radius: 8
        fillToken: root.colors.fill
        interactive: root.enabled
        hovered: root.hovered
        pressed: root.down
        border.width: root.colors.border === "" ? 0 : 1
        border.color: root.colors.border === "" ? "transparent" : PxTheme.color[root.colors.border]
    }
    contentItem: Item {
        PxGlyphIcon {
            anchors.centerIn: parent
            glyph: root.glyph
            size: 0.44 * root.side
            color: PxTheme.color[root.colors.glyph]
        }
    }
}
