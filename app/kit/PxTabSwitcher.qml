pragma ComponentBehavior: Bound
import QtQuick
import Parlavox.Kit

// The editor's tab bar: one tab per entry of `tabs`, in their order.
Row {
    id: root
    property var tabs: []
    property var selected
    property var labelOf: (tab) => String(tab)
    property var busyOf: (tab) => false
    property var selectHandler: null

    spacing: PxTheme.space["space.20"]

    Repeater {
        model: root.tabs
        delegate: PxTabItem {
            required property var modelData
            label: root.labelOf.call(null, modelData)
            selected: modelData === root.selected
            busy: root.busyOf.call(null, modelData)
            tapHandler: () => { if (typeof root.selectHandler === "function") root.selectHandler.call(null, modelData) }
        }
    }
}
