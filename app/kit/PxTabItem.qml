import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// One tab: label, optional small spinner, and a 2 px line along its bottom edge.
T.AbstractButton {
    id: root
    property string label
    property bool selected: false
    property bool busy: false
    property var tapHandler: null

    hoverEnabled: true
    onClicked: if (typeof root.tapHandler === "function") root.tapHandler.call(null)
    Accessible.name: label
    Accessible.checked: selected
    leftPadding: 2
    rightPadding: 2
    topPadding: 9
    bottomPadding: 11
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Item {
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: root.selected ? PxTheme.color["accent.appFill"]
                 : root.down ? PxTheme.color["border.selected"]
                 : root.hovered ? PxTheme.color["border.strong"] : "transparent"
            Behavior on color {
                ColorAnimation { duration: 90; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
            }
        }
    }
    contentItem: RowLayout {
        spacing: PxTheme.space["space.8"]
        PxText {
            text: root.label
            typeToken: "type.tab"
            colorToken: root.selected ? "text.title" : "text.meta"
            weight: root.selected ? 500 : 0
            wrapMode: Text.NoWrap
        }
        PxSpinner { visible: root.busy; size: 11 }
    }
}
