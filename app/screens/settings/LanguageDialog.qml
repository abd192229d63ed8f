pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// The interface languages, each under its own name; a tap closes with its code.
PxModal {
    id: root
    property PxDialogRoute route
    property var languages: []

    requestedWidth: 360
    requestedHeight: 360

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
        PxText {
            text: Translator.translateKey("settingsLanguageTitle")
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
                    model: root.languages
                    delegate: PxChoiceCard {
                        required property var modelData
                        objectName: "language:" + modelData.code
                        width: list.width
                        title: modelData.name
                        selected: modelData.selected
                        tapHandler: () => root.route.close(modelData.code)
                    }
                }
            }
        }
    }
}
