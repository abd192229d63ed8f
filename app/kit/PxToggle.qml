import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// A switch. A press reports the opposite value; the switch never changes its own value.
T.AbstractButton {
    id: root
    property bool value: false
    property var changeHandler: null
    readonly property string trackToken: value ? "accent.appFill" : "track.progress"

    enabled: typeof changeHandler === "function"
    hoverEnabled: enabled
    opacity: enabled ? 1 : 0.5
    onClicked: root.changeHandler.call(null, !root.value)
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    implicitWidth: PxTheme.size["size.toggle.w"]
    implicitHeight: PxTheme.size["size.toggle.h"]
    padding: 0

    HoverHandler { enabled: root.enabled; cursorShape: Qt.PointingHandCursor }

    background: PxInteractionFill {
        radius: height / 2
        fillToken: root.trackToken
        interactive: root.enabled
        hovered: root.hovered
        pressed: root.down
        animate: false
        Behavior on color {
            ColorAnimation { duration: 140; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }
    contentItem: Item {
        Rectangle {
            width: root.height - 6
            height: width
            radius: width / 2
            y: 3
            x: root.value ? root.width - width - 3 : 3
            color: PxTheme.color["surface.card"]
            Behavior on x {
                NumberAnimation { duration: 140; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
            }
        }
    }
}
