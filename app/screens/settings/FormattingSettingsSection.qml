pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The formatting section: how reports are laid out, the writing models and the note options.
SettingsSectionView {
    id: root
    required property SettingsSectionsViewState sections
    readonly property bool aiMode: sections.formattingMode === "ai"

    title: sections.sectionTitle
    subtitle: sections.sectionSubtitle
    hasCaption: true
    captionText: root.sections.instructCaption
    captionFraction: root.sections.instructFraction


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
                    title: root.sections.choiceLabel("settingsFormattingMode_", modelData)
                    description: root.sections.choiceLabel("settingsFormattingMode_", modelData + "Description")
                    selected: root.sections.formattingMode === modelData
                    tapHandler: () => root.sections.setFormattingMode(modelData)
                }
            }
        }
        PxBanner {
            objectName: "degradedBanner"
            visible: root.sections.isFormattingDegraded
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
            cards: root.sections.instructCards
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
                    value: root.sections.beautify
                    changeHandler: (value) => root.sections.setBeautify(value)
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
                    selected: root.sections.residency
                    labelOf: (value) => root.sections.choiceLabel("settingsFormattingResidency_", value)
                    changeHandler: (value) => root.sections.setResidency(value)
                }
            }
        }
    }
}
