import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// One entry of the settings rail: the section's label and, for the model sections, the
// installed size.
T.AbstractButton {
    id: root
    property string label
    property string badge
    property bool selected: false

    hoverEnabled: true
    Accessible.name: label
    Accessible.checked: selected
    leftPadding: PxTheme.space["space.10"]
    rightPadding: leftPadding
    topPadding: PxTheme.space["space.8"]
    bottomPadding: topPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: PxInteractionFill {
        radius: 7
        fillToken: root.selected ? "surface.card" : "surface.modalRail"
        interactive: !root.selected
        hovered: root.hovered
        pressed: root.down
        border.width: root.selected ? 1 : 0
        border.color: PxTheme.color["border.strong"]
    }
    contentItem: RowLayout {
        spacing: 8
        PxText {
            text: root.label
            typeToken: "type.label"
            colorToken: root.selected ? "text.title" : "text.secondary"
            weight: root.selected ? 500 : 0
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        PxText {
            visible: root.badge !== ""
            text: root.badge
            typeToken: "mono.small"
            colorToken: root.selected ? "text.meta" : "text.faint"
            wrapMode: Text.NoWrap
        }
    }
}
