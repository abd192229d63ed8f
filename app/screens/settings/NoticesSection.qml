pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// The credits: the libraries, models and typefaces used, by group, each with its licence.
ColumnLayout {
    id: root
    property var credits: []

    spacing: 22
    Repeater {
        model: root.credits
        delegate: ColumnLayout {
            id: group
            required property var modelData
            Layout.fillWidth: true
            spacing: 14
            PxSectionTitle { text: group.modelData.heading; Layout.fillWidth: true }
            PxCard {
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        model: group.modelData.entries
                        delegate: Column {
                            id: entry
                            required property var modelData
                            required property int index
                            width: rows.width
                            PxDivider { visible: entry.index > 0; subtle: true; width: parent.width }
                            CreditRow {
                                width: parent.width
                                name: entry.modelData.name
                                note: entry.modelData.note
                                licence: entry.modelData.licence
                            }
                        }
                    }
                }
            }
        }
    }
}
