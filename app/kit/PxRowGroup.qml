pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// Rows stretched to the full width in a card with a "border.strong" border, a subtle
// divider between rows, clipped to the card's rounded shape.
Item {
    id: root
    default property alias rows: column.data

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    PxCard {
        anchors.fill: parent
        borderColor: PxTheme.color["border.strong"]
        ColumnLayout {
            id: column
            width: root.width
            spacing: 1
        }
        Repeater {
            model: Math.max(0, column.children.length - 1)
            delegate: PxDivider {
                required property int index
                subtle: true
                x: 1
                width: root.width - 2
                y: column.children[index + 1].y - 1
            }
        }
    }
}
