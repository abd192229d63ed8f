pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// The input devices; a tap closes with the device's id (no entry for the system default).
PxModal {
    id: root
    property PxDialogRoute route
    property var devices: []
    objectName: "devicePicker"

    requestedWidth: 460
    requestedHeight: 520

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
        PxText {
            text: Translator.translateKey("settingsMicrophoneDeviceTitle")
            typeToken: "type.panelTitle"
            colorToken: "text.title"
            Layout.fillWidth: true
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: list.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: list
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.devices
                    delegate: PxChoiceCard {
                        required property var modelData
                        width: list.width
                        title: modelData.label
                        selected: modelData.selected
                        tapHandler: () => root.route.close(modelData.id)
                    }
                }
            }
        }
    }
}
