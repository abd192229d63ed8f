pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The formatting section: how reports are laid out, the writing models and the note options.
SettingsSectionView {
    id: root
    required property FormattingSectionState section
    readonly property bool aiMode: section.formattingMode === "ai"

    hasCaption: true
    captionText: root.section.caption
    captionFraction: root.section.fraction

    SettingsBlock {
        heading: Translator.translateKey("settingsFormattingModeTitle")
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: ["off", "local", "ai"]
                delegate: PxChoiceCard {
                    required property string modelData
                    objectName: "formattingMode:" + modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    title: root.section.choiceLabel("settingsFormattingMode_", modelData)
                    description: root.section.choiceLabel("settingsFormattingMode_", modelData + "Description")
                    selected: root.section.formattingMode === modelData
                    tapHandler: () => root.section.setFormattingMode(modelData)
                }
            }
        }
        PxBanner {
            objectName: "degradedBanner"
            visible: root.section.isFormattingDegraded
            Layout.fillWidth: true
            tone: PxBannerTone.Warning
            message: Translator.translateKey("settingsFormattingWantedButMissing")
        }
    }

    SettingsBlock {
        heading: Translator.translateKey("settingsWritingModels")
        PxBanner {
            objectName: "writingModelsIdleBanner"
            visible: !root.aiMode
            Layout.fillWidth: true
            tone: PxBannerTone.Info
            message: Translator.translateKey("settingsWritingModelsIdle")
        }
        ModelCardListView {
            cards: root.section.cards
            Layout.fillWidth: true
        }
    }

    SettingsBlock {
        heading: Translator.translateKey("settingsNoteOptions")
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("recordEnableLLMBeautify")
                description: Translator.translateKey("settingsFormattingBeautifyDescription")
                PxToggle {
                    value: root.section.beautify
                    changeHandler: (value) => root.section.setBeautify(value)
                }
            }
            PxSettingsRow {
                objectName: "residencyRow"
                visible: root.aiMode
                label: Translator.translateKey("settingsFormattingResidencyTitle")
                description: Translator.translateKey("settingsFormattingResidencyDescription")
                PxChoiceGroup {
                    width: 360
                    values: ["never", "twoMinutes", "fiveMinutes", "fifteenMinutes", "session"]
                    selected: root.section.residency
                    labelOf: (value) => root.section.choiceLabel("settingsFormattingResidency_", value)
                    changeHandler: (value) => root.section.setResidency(value)
                }
            }
        }
    }
}
