import QtQuick
import Parlavox.Kit

// An eyebrow heading: capitals in "mono.eyebrow", "text.eyebrow", one line.
PxText {
    colorToken: "text.eyebrow"
    maximumLineCount: 1
    wrapMode: Text.NoWrap
    elide: Text.ElideRight
}
