import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// One credit: the name and an optional note, then the licence.
Item {
    id: root
    property string name
    property string note
    property string licence

    implicitHeight: row.implicitHeight + 24
    RowLayout {
        id: row
        x: 16
        y: 12
        width: root.width - 32
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PxText { text: root.name; typeToken: "type.label"; colorToken: "text.title"; Layout.fillWidth: true }
            PxText {
                visible: root.note !== ""
                text: root.note
                typeToken: "type.meta"
                colorToken: "text.meta"
                Layout.fillWidth: true
            }
        }
        PxPill { text: root.licence; tone: PxPillTone.Neutral }
    }
}
