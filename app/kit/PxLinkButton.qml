import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// Underlined text-only button; hover and press blend its colour token.
T.AbstractButton {
    id: root
    property string label
    property string typeToken: "type.meta"
    property string colorToken: "accent.appInk"
    property var pressHandler: null

    hoverEnabled: true
    onClicked: if (typeof root.pressHandler === "function") root.pressHandler.call(null)
    Accessible.name: label
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Text {
        text: root.label
        textFormat: Text.PlainText
        font: PxStyle.underlined(PxTheme.font[root.typeToken])
        color: root.down ? PxTheme.pressed[root.colorToken] : root.hovered ? PxTheme.hover[root.colorToken]
                         : PxTheme.color[root.colorToken]
        Behavior on color {
            ColorAnimation { duration: 90; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }
}
