import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// How much disk the downloaded models of a list use, over a short bar.
ColumnLayout {
    id: root
    property string text
    property real fraction: 0

    spacing: 4
    PxText {
        text: root.text
        typeToken: "mono.meta"
        colorToken: "text.meta"
        wrapMode: Text.NoWrap
        Layout.alignment: Qt.AlignRight
    }
    PxProgressTrack {
        fraction: root.fraction
        Layout.preferredWidth: 220
        Layout.alignment: Qt.AlignRight
    }
}
