import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The dictation section: delivery of the finished text into the application in front, and the
// permission it needs.
SettingsSectionView {
    id: root
    required property SettingsSectionsViewState sections
    readonly property bool inserting: sections.insertIntoActiveApp

    title: sections.sectionTitle
    subtitle: sections.sectionSubtitle

    PxBanner {
        objectName: "permissionBanner"
        visible: root.sections.showsPermissionBanner
        Layout.fillWidth: true
        tone: PxBannerTone.Warning
        title: Translator.translateKey("settingsDictationPermissionTitle")
        message: Translator.translateKey("settingsDictationPermissionDescription")
        PxButton {
            objectName: "permissionAction"
            label: root.sections.permissionButtonLabel
            kind: PxButtonKind.Neutral
            pressHandler: () => root.sections.fixAccessibility()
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
                    changeHandler: (value) => root.sections.setInsertIntoActiveApp(value)
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationTargetTitle")
                description: Translator.translateKey("settingsDictationTargetDescription")
                PxChoiceGroup {
                    objectName: "targetPicker"
                    width: 260
                    values: ["whereDictationStarted", "frontmostAtInsert"]
                    selected: root.sections.dictationTargetPolicy
                    labelOf: (value) => root.sections.choiceLabel("settingsDictationTarget_", value)
                    changeHandler: root.inserting ? (value) => root.sections.setDictationTargetPolicy(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationDeliveryTitle")
                description: Translator.translateKey("settingsDictationDeliveryDescription")
                PxChoiceGroup {
                    width: 260
                    values: ["paste", "keystrokes"]
                    selected: root.sections.dictationDeliveryMode
                    labelOf: (value) => root.sections.choiceLabel("settingsDictationDelivery_", value)
                    changeHandler: root.inserting ? (value) => root.sections.setDictationDeliveryMode(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationFormatTitle")
                description: Translator.translateKey("settingsDictationFormatDescription")
                PxToggle {
                    value: root.sections.formatDictationInsertion
                    changeHandler: root.inserting ? (value) => root.sections.setFormatDictationInsertion(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsDictationFormattingModeTitle")
                description: Translator.translateKey("settingsDictationFormattingModeDescription")
                PxChoiceGroup {
                    width: 260
                    values: ["local", "ai"]
                    selected: root.sections.dictationFormattingMode
                    labelOf: (value) => root.sections.choiceLabel("settingsDictationFormatting_", value)
                    changeHandler: root.inserting && root.sections.formatDictationInsertion
                                   ? (value) => root.sections.setDictationFormattingMode(value) : null
                }
            }
        }
        PxLinkButton {
            objectName: "hotkeyLink"
            label: Translator.translateKey("settingsDictationHotkeyLink")
            typeToken: "type.small"
            colorToken: "accent.appInk"
            pressHandler: () => root.sections.selectSection("general")
        }
    }
}
