import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The transcription section: the speech model in use and the recognition options, some of
// which exist only for some interface languages.
SettingsSectionView {
    id: root
    required property TranscriptionSectionState section
    required property Item page

    hasCaption: true
    captionText: root.section.caption
    captionFraction: root.section.fraction

    SettingsBlock {
        heading: Translator.translateKey("settingsModelInUse")
        ModelCardListView {
            cards: root.section.cards
            Layout.fillWidth: true
        }
    }

    SettingsBlock {
        heading: Translator.translateKey("settingsRecognitionOptions")
        PxBanner {
            objectName: "spokenCommandsAbsent"
            visible: !root.section.spokenCommandsAvailable
            Layout.fillWidth: true
            tone: PxBannerTone.Absence
            message: root.section.spokenCommandsUnavailableText
        }
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("recordReplaceInstructionsHint")
                description: Translator.translateKey("recordReplaceInstructionsDescription")
                link: root.section.spokenCommandsAvailable ? helpLink : null
                PxToggle {
                    objectName: "spokenCommandsToggle"
                    value: root.section.spokenCommands
                    changeHandler: root.section.spokenCommandsAvailable
                                   ? (value) => root.section.setSpokenCommands(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("recordMeasurementFormattingHint")
                description: root.section.measurementDescription
                PxToggle {
                    objectName: "measurementToggle"
                    value: root.section.measurementFormatting
                    changeHandler: root.section.measurementAvailable
                                   ? (value) => root.section.setMeasurementFormatting(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("recordLexiconCorrectionHint")
                description: root.section.lexiconDescription
                PxToggle {
                    objectName: "lexiconToggle"
                    value: root.section.lexiconCorrection
                    changeHandler: root.section.lexiconAvailable
                                   ? (value) => root.section.setLexiconCorrection(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("recordLiveTranscriptionHint")
                description: Translator.translateKey("recordLiveTranscriptionDescription")
                PxToggle {
                    value: root.section.liveTranscription
                    changeHandler: (value) => root.section.setLiveTranscription(value)
                }
            }
        }
    }

    Component {
        id: helpLink
        PxLinkButton {
            objectName: "spokenCommandsLink"
            label: Translator.translateKey("settingsSpokenCommandsLink")
            typeToken: "type.small"
            colorToken: "accent.appInk"
            pressHandler: () => root.section.showSpokenCommandHelp(helpDialog, root.page)
        }
    }
    Component {
        id: helpDialog
        // The dialog is built in the window's dialog layer, from this file's context.
        SpokenCommandHelpList {
            rows: root.section.spokenCommandHelpRows // qmllint disable unqualified
            legend: root.section.spokenCommandHelpLegend // qmllint disable unqualified
        }
    }
}
