import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit

// The tooltip of a control: its label after the pointer has rested 400 ms.
T.ToolTip {
    id: root
    delay: 400
    padding: PxTheme.space["space.6"]
    leftPadding: PxTheme.space["space.8"]
    rightPadding: PxTheme.space["space.8"]
    y: -implicitHeight - 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    contentItem: PxText {
        text: root.text
        typeToken: "type.small"
        colorToken: "text.onDoc"
        wrapMode: Text.NoWrap
    }
    background: Rectangle { color: PxTheme.color["accent.docFill"]; radius: 6 }
}
