import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The dictation section: delivery of the finished text into the application in front, and the
// permission it needs.
SettingsSectionView {
    id: root
    required property DictationSectionState section
    readonly property bool inserting: section.insertIntoActiveApp
    // The hot-key link: the window shows the general section.
    signal generalSectionRequested()

    PxBanner {
        objectName: "permissionBanner"
        visible: root.section.showsPermissionBanner
        Layout.fillWidth: true
        tone: PxBannerTone.Warning
        title: Translator.translateKey("settingsDictationPermissionTitle")
        message: Translator.translateKey("settingsDictationPermissionDescription")
        PxButton {
            objectName: "permissionAction"
            label: root.section.permissionButtonLabel
            kind: PxButtonKind.Neutral
            pressHandler: () => root.section.fixAccessibility()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationInsertTitle")
                description: Translator.translateKey("settingsDictationInsertDescription")
                PxToggle {
                    objectName: "insertToggle"
                    value: root.inserting
                    changeHandler: (value) => root.section.setInsertIntoActiveApp(value)
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationTargetTitle")
                description: Translator.translateKey("settingsDictationTargetDescription")
                PxChoiceGroup {
                    objectName: "targetPicker"
                    width: 260
                    values: ["whereDictationStarted", "frontmostAtInsert"]
                    selected: root.section.dictationTargetPolicy
                    labelOf: (value) => root.section.choiceLabel("settingsDictationTarget_", value)
                    changeHandler: root.inserting ? (value) => root.section.setDictationTargetPolicy(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationDeliveryTitle")
                description: Translator.translateKey("settingsDictationDeliveryDescription")
                PxChoiceGroup {
                    width: 260
                    values: ["paste", "keystrokes"]
                    selected: root.section.dictationDeliveryMode
                    labelOf: (value) => root.section.choiceLabel("settingsDictationDelivery_", value)
                    changeHandler: root.inserting ? (value) => root.section.setDictationDeliveryMode(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationFormatTitle")
                description: Translator.translateKey("settingsDictationFormatDescription")
                PxToggle {
                    value: root.section.formatDictationInsertion
                    changeHandler: root.inserting ? (value) => root.section.setFormatDictationInsertion(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationFormattingModeTitle")
                description: Translator.translateKey("settingsDictationFormattingModeDescription")
                PxChoiceGroup {
                    width: 260
                    values: ["local", "ai"]
                    selected: root.section.dictationFormattingMode
                    labelOf: (value) => root.section.choiceLabel("settingsDictationFormatting_", value)
                    changeHandler: root.inserting && root.section.formatDictationInsertion
                                   ? (value) => root.section.setDictationFormattingMode(value) : null
                }
            }
        }
        PxLinkButton {
            objectName: "hotkeyLink"
            label: Translator.translateKey("settingsDictationHotkeyLink")
            typeToken: "type.small"
            colorToken: "accent.appInk"
            pressHandler: () => root.generalSectionRequested()
        }
    }
}
