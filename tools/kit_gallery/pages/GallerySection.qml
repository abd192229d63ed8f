import QtQuick
import Parlavox.Kit

// A captioned group of controls in a row that wraps at the page width.
Column {
    id: root
    property string caption
    property real flowWidth: 980
    default property alias items: flow.data
    spacing: 8
    PxSectionTitle { text: root.caption }
    Flow {
        id: flow
        width: root.flowWidth
        spacing: 12
    }
}
