import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The setup wizard: four steps in a dialog that only finishing closes.
PxModal {
    id: root
    property PxDialogRoute route: null
    readonly property SetupWizardController wizard: SetupWizardHost.wizard
    readonly property bool ready: root.wizard !== null

    requestedWidth: 660
    requestedHeight: 600

    Connections {
        target: root.wizard
        function onFinished() {
            if (root.route) root.route.close(true)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 26
        spacing: 0
        visible: root.ready

        PxText {
            Layout.fillWidth: true
            text: root.ready ? Translator.translateKey(root.wizard.titleKey) : ""
            typeToken: "type.panelTitle"
            colorToken: "text.title"
        }
        PxText {
            Layout.topMargin: 6
            Layout.fillWidth: true
            text: root.ready ? Translator.translateKey(root.wizard.descriptionKey) : ""
            typeToken: "type.meta"
            colorToken: "text.meta"
        }
        Flickable {
            id: body
            Layout.topMargin: 20
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: stepLoader.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: stepLoader
                width: body.width
                AppearanceStep {
                    width: parent.width
                    visible: root.ready && root.wizard.stepIndex === 0
                    wizard: root.wizard
                }
                PrivacyStep {
                    width: parent.width
                    visible: root.ready && root.wizard.stepIndex === 1
                    wizard: root.wizard
                }
                PreferencesStep {
                    width: parent.width
                    visible: root.ready && root.wizard.stepIndex === 2
                    wizard: root.wizard
                }
                Loader {
                    width: parent.width
                    visible: root.ready && root.wizard.stepIndex === 3
                    active: root.ready
                    sourceComponent: MicrophoneSectionView { section: SetupWizardHost.wizard.microphoneSection }
                }
            }
        }
        RowLayout {
            Layout.topMargin: 20
            Layout.fillWidth: true
            spacing: 0
            SetupStepIndicator {
                objectName: "stepIndicator"
                count: root.ready ? root.wizard.stepCount : 4
                current: root.ready ? root.wizard.stepIndex : 0
            }
            Item { Layout.fillWidth: true }
            PxButton {
                visible: root.ready && root.wizard.stepIndex > 0
                kind: PxButtonKind.Neutral
                label: Translator.translateKey("commonPrevious")
                pressHandler: () => root.wizard.previous()
            }
            Item { implicitWidth: 8; visible: root.ready && root.wizard.stepIndex > 0 }
            PxButton {
                objectName: "wizardMainButton"
                kind: PxButtonKind.App
                label: Translator.translateKey(root.ready && root.wizard.stepIndex === 3 ? "setupFinish" : "commonNext")
                pressHandler: root.ready && !root.wizard.busy ? () => root.wizard.next() : null
            }
        }
    }
}
