import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// A closed drop-down showing its value; pressable only when enabled with a tap handler.
T.AbstractButton {
    id: root
    property string valueLabel
    property var tapHandler: null
    property bool available: true
    readonly property bool pressable: available && typeof tapHandler === "function"
    readonly property string fillToken: available ? "surface.field" : "surface.disabled"

    enabled: pressable
    hoverEnabled: pressable
    onClicked: root.tapHandler.call(null)
    Accessible.name: valueLabel
    leftPadding: PxTheme.space["space.10"]
    rightPadding: leftPadding
    topPadding: PxTheme.space["space.8"]
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    HoverHandler { enabled: root.pressable; cursorShape: Qt.PointingHandCursor }

    background: PxInteractionFill {
        radius: 8
        fillToken: root.fillToken
        interactive: root.pressable
        hovered: root.hovered
        pressed: root.down
        border.width: 1
        border.color: PxTheme.color["border.button"]
    }
    contentItem: RowLayout {
        spacing: PxTheme.space["space.8"]
        PxText {
            text: root.valueLabel
            typeToken: "type.control"
            colorToken: root.available ? "text.title" : "text.disabled"
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        PxGlyphIcon {
            glyph: PxGlyph.ChevronDown
            size: 11
            color: PxTheme.color[root.available ? "text.faint" : "text.disabled"]
        }
    }
}
