import QtQuick
import Parlavox.Kit

// Text in a type token and a colour token. Without a type token: the eyebrow style
// ("mono.eyebrow") in capitals.
Text {
    id: root
    property string typeToken: ""
    property string colorToken: "text.body"
    property int weight: 0
    readonly property string resolvedType: typeToken === "" ? "mono.eyebrow" : typeToken
    readonly property real tokenLineHeight: PxTheme.lineHeight[resolvedType]

    font: PxStyle.adjustFont(PxTheme.font[resolvedType], weight, typeToken === "")
    color: PxTheme.color[colorToken]
    lineHeightMode: tokenLineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: tokenLineHeight > 0 ? tokenLineHeight : 1
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
