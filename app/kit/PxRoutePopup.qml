pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// The in-window layer of one dialog or popover, opened by PxDialogs. A dialog is centred
// over the scrim and fades in and out in 120 ms; a popover sits at its anchor, kept 8 from
// the window edges, over a transparent barrier. Both follow window resizes.
T.Popup {
    id: root
    property bool popover: false
    property bool dismissible: true
    property color scrimColor: "transparent"
    property string barrierLabel: ""
    property real anchorX: 0
    property real anchorY: 0
    readonly property real hostWidth: parent ? parent.width : 0
    readonly property real hostHeight: parent ? parent.height : 0
    readonly property point popoverAt: PxStyle.popoverPosition(anchorX, anchorY, implicitWidth, implicitHeight, hostWidth, hostHeight)

    modal: true
    dim: !popover
    focus: true
    padding: 0
    margins: -1
    closePolicy: dismissible ? (T.Popup.CloseOnPressOutside | T.Popup.CloseOnEscape) : T.Popup.NoAutoClose
    implicitWidth: contentItem ? contentItem.implicitWidth : 0
    implicitHeight: contentItem ? contentItem.implicitHeight : 0
    x: popover ? popoverAt.x : Math.round((hostWidth - implicitWidth) / 2)
    y: popover ? popoverAt.y : Math.round((hostHeight - implicitHeight) / 2)

    T.Overlay.modal: Rectangle {
        color: root.scrimColor
        Accessible.name: root.barrierLabel
    }
    T.Overlay.modeless: Item {}

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: root.popover ? 0 : 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: root.popover ? 0 : 120 }
    }
}
