import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// A single-choice card: radio mark, title and an optional description.
T.AbstractButton {
    id: root
    property string title
    property string description: ""
    property bool selected: false
    property var tapHandler: null
    readonly property bool hasDescription: description !== ""

    enabled: typeof tapHandler === "function"
    hoverEnabled: enabled
    onClicked: root.tapHandler.call(null)
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: selected
    leftPadding: 15
    rightPadding: 15
    topPadding: hasDescription ? 13 : 10
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    HoverHandler { enabled: root.enabled; cursorShape: Qt.PointingHandCursor }

    background: PxCard {
        selected: root.selected
        interactive: root.enabled
        hovered: root.hovered
        pressed: root.down
    }
    contentItem: ColumnLayout {
        spacing: PxTheme.space["space.6"]
        RowLayout {
            spacing: PxTheme.space["space.8"]
            Layout.fillWidth: true
            Layout.fillHeight: false
            PxRadioMark { selected: root.selected }
            PxText {
                text: root.title
                typeToken: "type.label"
                colorToken: "text.title"
                weight: root.selected ? 0 : 400
                Layout.fillWidth: true
            }
        }
        PxText {
            visible: root.hasDescription
            text: root.description
            typeToken: "type.small"
            colorToken: root.selected ? "text.secondary" : "text.meta"
            Layout.fillWidth: true
            // A card stretched to its neighbours' height keeps its title at the top.
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
        }
    }
}
