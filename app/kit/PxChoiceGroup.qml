pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// Segmented single choice: one equal-width segment per value, all as high as the tallest.
RowLayout {
    id: root
    property var values: []
    property var selected
    property var labelOf: (value) => String(value)
    property var changeHandler: null
    readonly property bool pressable: typeof changeHandler === "function"

    spacing: PxTheme.space["space.6"]
    // As high as its tallest segment: the segments fill the row, the row does not fill its
    // parent's height.
    Layout.fillHeight: false

    Repeater {
        model: root.values
        delegate: T.AbstractButton {
            id: segment
            required property var modelData
            readonly property bool chosen: modelData === root.selected
            readonly property string fillToken: chosen ? "surface.card" : "surface.modalRail"
            enabled: root.pressable
            hoverEnabled: root.pressable
            onClicked: root.changeHandler.call(null, segment.modelData)
            Accessible.name: root.labelOf.call(null, segment.modelData)
            Accessible.checked: chosen
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            topPadding: PxTheme.space["space.6"]
            bottomPadding: topPadding
            leftPadding: PxTheme.space["space.6"]
            rightPadding: leftPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            implicitWidth: implicitContentWidth + leftPadding + rightPadding

            HoverHandler { enabled: root.pressable; cursorShape: Qt.PointingHandCursor }

            background: PxInteractionFill {
                radius: 7
                fillToken: segment.fillToken
                interactive: root.pressable
                hovered: segment.hovered
                pressed: segment.down
                border.width: 1
                border.color: PxTheme.color[segment.chosen ? "border.strong" : "border.hairline"]
            }
            contentItem: PxText {
                text: root.labelOf.call(null, segment.modelData)
                typeToken: "type.small"
                colorToken: segment.chosen ? "text.title" : "text.meta"
                weight: segment.chosen ? 500 : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // A label longer than its segment goes on a second line rather than being cut.
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
    }
}
