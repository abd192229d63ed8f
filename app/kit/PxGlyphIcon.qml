import QtQuick
import Parlavox.Kit

// A glyph of the icon vocabulary: painted, except the pilcrow, which is the character "¶".
Item {
    id: root
    property int glyph: PxGlyph.Check
    property real size: 14
    property color color: PxTheme.color["text.body"]

    implicitWidth: PxStyle.glyphIconWidth(glyph, size)
    implicitHeight: size

    PxGlyphCanvas {
        anchors.fill: parent
        visible: root.glyph !== PxGlyph.Pilcrow
        glyph: root.glyph
        color: root.color
    }
    // As high as its line, which is higher than the icon: centred on it, it draws inside its
    // own box.
    Text {
        anchors.centerIn: parent
        visible: root.glyph === PxGlyph.Pilcrow
        text: "¶"
        font: PxStyle.sizedFont(PxTheme.font["mono.meta"], root.size)
        lineHeightMode: Text.FixedHeight
        lineHeight: root.size * 1.195
        color: root.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
