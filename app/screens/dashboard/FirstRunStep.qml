import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// One numbered step of the first-run card.
PxCard {
    id: root
    property var step: ({})
    readonly property real contentHeight: body.implicitHeight
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    ColumnLayout {
        id: body
        x: PxTheme.space["space.16"]
        y: PxTheme.space["space.16"]
        width: parent.width - 2 * PxTheme.space["space.16"]
        spacing: PxTheme.space["space.6"]
        PxText { text: root.step.number ?? ""; typeToken: "mono.meta"; colorToken: "accent.appInk"; wrapMode: Text.NoWrap }
        PxText { text: root.step.title ?? ""; typeToken: "type.label"; colorToken: "text.title"; Layout.fillWidth: true }
        PxText { text: root.step.body ?? ""; typeToken: "type.meta"; colorToken: "text.secondary"; Layout.fillWidth: true }
    }
}
