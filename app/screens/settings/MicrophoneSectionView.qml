pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The input device and a short test recording with its level meter and playback. Shared by
// the settings window and the setup wizard.
ColumnLayout {
    id: root
    required property MicrophoneSection section

    spacing: 0

    PxBanner {
        objectName: "noDeviceBanner"
        visible: root.section.hasNoDevice
        Layout.fillWidth: true
        tone: PxBannerTone.Error
        message: Translator.translateKey("settingsMicrophoneNoDevice")
        PxButton {
            label: Translator.translateKey("settingsMicrophoneRefresh")
            kind: PxButtonKind.Neutral
            size: 1 // PxButtonSize.Row: the linter takes "Row" for the positioner
            pressHandler: () => root.section.refresh()
        }
    }

    ColumnLayout {
        visible: !root.section.hasNoDevice
        Layout.fillWidth: true
        spacing: 0
        PxBanner {
            objectName: "missingDeviceBanner"
            visible: root.section.missingDeviceWarning !== ""
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            tone: PxBannerTone.Warning
            message: root.section.missingDeviceWarning
        }
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("settingsMicrophoneDeviceTitle")
                description: Translator.translateKey("settingsMicrophoneDeviceDescription")
                Row {
                    spacing: 8
                    PxSelectField {
                        objectName: "deviceField"
                        width: 220
                        valueLabel: root.section.deviceLabel
                        tapHandler: () => root.section.pickInputDevice(picker, root)
                    }
                    PxButton {
                        label: Translator.translateKey("settingsMicrophoneRefresh")
                        kind: PxButtonKind.Neutral
                        size: 1 // PxButtonSize.Row: the linter takes "Row" for the positioner
                        pressHandler: () => root.section.refresh()
                    }
                }
            }
        }
        PxCard {
            Layout.fillWidth: true
            Layout.topMargin: 22
            padding: 18
            implicitHeight: test.implicitHeight + 36
            ColumnLayout {
                id: test
                width: parent.width
                spacing: 0
                PxText {
                    text: Translator.translateKey("settingsMicrophoneTestTitle")
                    typeToken: "type.label"
                    colorToken: "text.title"
                    Layout.fillWidth: true
                }
                PxText {
                    text: Translator.translateKey("settingsMicrophoneTestDescription")
                    typeToken: "type.meta"
                    colorToken: "text.meta"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                }
                PxMeterPanel {
                    objectName: "testMeter"
                    levels: root.section.levels
                    Layout.fillWidth: true
                    Layout.preferredHeight: 48
                    Layout.topMargin: 14
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 14
                    spacing: 16
                    PxRecordButton {
                        objectName: "testRecord"
                        size: PxRecordSize.Bar
                        showTooltip: true
                        recording: root.section.isRecording
                        tooltipLabel: Translator.translateKey(root.section.isRecording ? "settingsMicrophoneStop"
                                                                                        : "settingsMicrophoneStart")
                        pressHandler: root.section.isPlaying ? null : () => root.section.toggleTest()
                    }
                    PxText {
                        objectName: "testStatus"
                        text: root.section.statusText
                        typeToken: "type.meta"
                        colorToken: root.section.statusIsError ? "accent.dangerInk" : "text.meta"
                        Layout.fillWidth: true
                    }
                    PxButton {
                        objectName: "testPlayback"
                        visible: root.section.hasSample
                        label: Translator.translateKey(root.section.isPlaying ? "settingsMicrophoneStopPlayback"
                                                                              : "settingsMicrophonePlayback")
                        kind: PxButtonKind.Neutral
                        pressHandler: () => root.section.togglePlayback()
                    }
                }
            }
        }
    }

    Component {
        id: picker
        InputDevicePicker { devices: root.section.devices }
    }
}
