pragma ComponentBehavior: Bound
import QtQuick
import Parlavox.Kit

// A boxed one-line search input with a ring mark and, while it holds text, a clear button
// that empties the field and reports the empty text.
PxTextInput {
    id: root
    property string clearLabel
    typeToken: "type.control"
    maximumLines: 1
    leading: Rectangle {
        implicitWidth: 11
        implicitHeight: 11
        radius: 5.5
        color: "transparent"
        border.width: 1.5
        border.color: PxTheme.color["text.faint"]
    }
    trailingShown: root.text.length > 0
    trailing: PxGlyphButton {
        objectName: root.objectName + "Clear"
        glyph: PxGlyph.Cross
        kind: PxGlyphButtonKind.Neutral
        explicitSize: 18
        tooltipLabel: root.clearLabel
        pressHandler: () => { root.text = "" }
    }
}
