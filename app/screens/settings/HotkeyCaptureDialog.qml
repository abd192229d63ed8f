import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// Press the new chord of the global hot key. Every key goes to the capture (the window's
// shortcuts never see it); Escape and Cancel close without a chord.
PxModal {
    id: root
    property PxDialogRoute route
    property HotkeyCaptureDialogState capture

    requestedWidth: 460
    requestedHeight: 280

    Item {
        id: keys
        objectName: "hotkeyCaptureFocus"
        anchors.fill: parent
        focus: true
        Component.onCompleted: keys.forceActiveFocus()
        Keys.onShortcutOverride: (event) => { event.accepted = true }
        Keys.onPressed: (event) => {
            event.accepted = true
            if (root.capture && root.capture.handleKey(event.key, event.modifiers, event.isAutoRepeat))
                root.route.dismiss()
        }
        Keys.onReleased: (event) => { event.accepted = true }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 26
        spacing: 0
        PxText {
            text: Translator.translateKey("hotkeyCaptureTitle")
            typeToken: "type.panelTitle"
            colorToken: "text.title"
            Layout.fillWidth: true
        }
        PxText {
            text: Translator.translateKey("hotkeyCaptureDescription")
            typeToken: "type.meta"
            colorToken: "text.secondary"
            Layout.fillWidth: true
            Layout.topMargin: 10
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 18
            spacing: 10
            Item { Layout.fillHeight: true }
            PxText {
                objectName: "chordPreview"
                text: root.capture ? root.capture.preview : ""
                typeToken: "type.panelTitle"
                colorToken: "text.title"
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            PxText {
                objectName: "chordProblem"
                visible: root.capture !== null && root.capture.problem !== ""
                text: root.capture ? Translator.translateKey(root.capture.problem) : ""
                typeToken: "type.meta"
                colorToken: "accent.warnInk"
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.fillHeight: true }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8
            Item { Layout.fillWidth: true }
            PxButton {
                objectName: "hotkeyCancel"
                label: Translator.translateKey("commonCancel")
                kind: PxButtonKind.Neutral
                pressHandler: () => root.route.dismiss()
            }
            PxButton {
                objectName: "hotkeyConfirm"
                label: Translator.translateKey("hotkeyCaptureConfirm")
                kind: PxButtonKind.App
                pressHandler: root.capture && root.capture.canConfirm ? () => root.route.close(true) : null
            }
        }
    }
}
