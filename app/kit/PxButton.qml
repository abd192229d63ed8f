import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

// The text button. Disabled exactly when it has no press handler.
T.AbstractButton {
    id: root
    property string label
    property var pressHandler: null
    property int kind: PxButtonKind.Neutral
    property int size: PxButtonSize.Regular
    property var leadingGlyph: null
    property string hint: ""
    property bool expand: false
    property Component busyIndicator: null

    readonly property bool regular: size === PxButtonSize.Regular
    readonly property var colors: PxStyle.buttonColors(kind, enabled)

    enabled: typeof pressHandler === "function"
    hoverEnabled: enabled
    focusPolicy: Qt.TabFocus
    onClicked: root.pressHandler.call(null)
    Accessible.name: label

    leftPadding: regular ? PxTheme.space["space.14"] : PxTheme.space["space.10"]
    rightPadding: leftPadding
    topPadding: regular ? PxTheme.space["space.10"] : PxTheme.space["space.4"]
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Layout.fillWidth: expand

    HoverHandler { enabled: root.enabled; cursorShape: Qt.PointingHandCursor }

    background: PxInteractionFill {
        radius: root.regular ? 8 : 6
        fillToken: root.colors.fill
        interactive: root.enabled
        hovered: root.hovered
        pressed: root.down
        border.width: root.colors.border === "" ? 0 : 1
        border.color: root.colors.border === "" ? "transparent" : PxTheme.color[root.colors.border]
    }

    // Declared apart from the deferred contentItem so that its loader can carry an id.
    contentItem: buttonContent
    RowLayout {
        id: buttonContent
        spacing: root.regular ? PxTheme.space["space.8"] : PxTheme.space["space.6"]
        PxGlyphIcon {
            visible: root.leadingGlyph !== null
            glyph: root.leadingGlyph === null ? PxGlyph.Check : root.leadingGlyph
            size: root.regular ? 14 : 12
            color: PxTheme.color[root.colors.label]
        }
        PxText {
            text: root.label
            typeToken: root.regular ? "type.label" : "type.small"
            colorToken: root.colors.label
            weight: root.colors.keepWeight ? 0 : 400
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: root.expand
            horizontalAlignment: root.expand ? Text.AlignLeft : Text.AlignHCenter
        }
        Loader {
            id: busyLoader
            active: root.busyIndicator !== null
            visible: active
            sourceComponent: root.busyIndicator
            Binding {
                target: busyLoader.item
                property: "colorToken"
                value: root.colors.indicator
                when: busyLoader.item !== null && root.colors.indicator !== ""
            }
        }
        PxText {
            visible: root.hint !== "" && root.busyIndicator === null
            text: root.hint
            typeToken: "mono.meta"
            colorToken: root.colors.hint
            opacity: root.colors.dimHint ? 0.65 : 1
            wrapMode: Text.NoWrap
        }
    }
}
