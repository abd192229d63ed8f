import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A centred caption between two hairlines.
RowLayout {
    id: root
    property string text
    spacing: PxTheme.space["space.10"]
    Layout.topMargin: PxTheme.space["space.4"]
    Layout.bottomMargin: PxTheme.space["space.4"]
    PxDivider { Layout.fillWidth: true; Layout.preferredWidth: 1 }
    PxText {
        text: root.text
        typeToken: "type.meta"
        colorToken: "text.faint"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
    PxDivider { Layout.fillWidth: true; Layout.preferredWidth: 1 }
}
