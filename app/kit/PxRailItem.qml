pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// A row of the report rail. A right click opens a confirmation popover at the pointer; its
// danger item runs the confirm handler, a click outside runs nothing.
T.AbstractButton {
    id: root
    property string title
    property string subtitle
    property Component activity: null
    // The same mark as an item made by the caller (for marks bound to the caller's data).
    property Item activityItem: null
    property bool selected: false
    property var tapHandler: null
    property var confirmHandler: null
    property string confirmLabel
    property bool menuOpen: false

    hoverEnabled: true
    onClicked: if (typeof root.tapHandler === "function") root.tapHandler.call(null)
    Accessible.name: title
    leftPadding: PxTheme.space["space.10"]
    rightPadding: leftPadding
    topPadding: PxTheme.space["space.8"]
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => {
            const at = root.mapToItem(null, point.position.x, point.position.y)
            root.menuOpen = true
            PxDialogs.openPopoverFor(root, at.x, at.y, confirmMenu, (answered, value) => {
                root.menuOpen = false
                if (answered && value === true && typeof root.confirmHandler === "function") root.confirmHandler.call(null)
            })
        }
    }

    Component {
        id: confirmMenu
        PxPopover {
            id: menu
            property PxDialogRoute route
            popoverWidth: 232
            PxMenuItem {
                last: true
                tapHandler: () => { if (menu.route) menu.route.close(true) }
                PxText { text: root.confirmLabel; typeToken: "type.control"; colorToken: "accent.dangerInk"; wrapMode: Text.NoWrap }
            }
        }
    }

    background: Item {
        PxShadow {
            visible: root.selected
            anchors.fill: parent
            anchors.margins: -extent
            radius: 8
            elevation: "elevation.card"
        }
        PxInteractionFill {
            anchors.fill: parent
            radius: 8
            row: !root.selected
            fillToken: root.selected ? "surface.selected" : "surface.rail"
            interactive: true
            hovered: root.hovered || (root.menuOpen && !root.selected)
            pressed: root.down
            border.width: root.selected ? 1 : 0
            border.color: PxTheme.color["border.strong"]
        }
    }
    contentItem: ColumnLayout {
        spacing: 3
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            PxText {
                text: root.title
                typeToken: "type.label"
                colorToken: root.selected ? "text.title" : "text.secondary"
                weight: root.selected ? 0 : 400
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Loader { active: root.activity !== null; visible: active; sourceComponent: root.activity }
            Item {
                visible: root.activityItem !== null && root.activityItem.visible
                implicitWidth: root.activityItem ? root.activityItem.implicitWidth : 0
                implicitHeight: root.activityItem ? root.activityItem.implicitHeight : 0
                children: root.activityItem ? [root.activityItem] : []
            }
        }
        PxText {
            text: root.subtitle
            typeToken: "type.small"
            colorToken: root.selected ? "text.meta" : "text.faint"
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
