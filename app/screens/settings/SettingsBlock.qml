import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A titled block of a settings section.
ColumnLayout {
    id: root
    property string heading
    default property alias controls: body.data

    Layout.fillWidth: true
    spacing: 14
    PxSectionTitle { text: root.heading; Layout.fillWidth: true }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        spacing: 14
    }
}
