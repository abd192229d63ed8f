import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The transcription section: the speech model in use and the recognition options, some of
// which exist only for some interface languages.
SettingsSectionView {
    id: root
    required property SettingsSectionsViewState sections
    required property Item page

    title: sections.sectionTitle
    subtitle: sections.sectionSubtitle
    hasCaption: true
    captionText: root.sections.transcriptionCaption
    captionFraction: root.sections.transcriptionFraction


    SettingsBlock {
        heading: Translator.translateKey("settingsModelInUse")
        ModelCardListView {
            cards: root.sections.transcriptionCards
            Layout.fillWidth: true
        }
    }

    SettingsBlock {
        heading: Translator.translateKey("settingsRecognitionOptions")
        PxBanner {
            objectName: "spokenCommandsAbsent"
            visible: !root.sections.spokenCommandsAvailable
            Layout.fillWidth: true
            tone: PxBannerTone.Absence
            message: root.sections.spokenCommandsUnavailableText
        }
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("recordReplaceInstructionsHint")
                description: Translator.translateKey("recordReplaceInstructionsDescription")
                link: root.sections.spokenCommandsAvailable ? helpLink : null
                PxToggle {
                    objectName: "spokenCommandsToggle"
                    value: root.sections.spokenCommands
                    changeHandler: root.sections.spokenCommandsAvailable
                                   ? (value) => root.sections.setSpokenCommands(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("recordMeasurementFormattingHint")
                description: root.sections.measurementDescription
                PxToggle {
                    objectName: "measurementToggle"
                    value: root.sections.measurementFormatting
                    changeHandler: root.sections.measurementAvailable
                                   ? (value) => root.sections.setMeasurementFormatting(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("recordLexiconCorrectionHint")
                description: root.sections.lexiconDescription
                PxToggle {
                    objectName: "lexiconToggle"
                    value: root.sections.lexiconCorrection
                    changeHandler: root.sections.lexiconAvailable
                                   ? (value) => root.sections.setLexiconCorrection(value) : null
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("recordLiveTranscriptionHint")
                description: Translator.translateKey("recordLiveTranscriptionDescription")
                PxToggle {
                    value: root.sections.liveTranscription
                    changeHandler: (value) => root.sections.setLiveTranscription(value)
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
            pressHandler: () => root.sections.showSpokenCommandHelp(helpDialog, root.page)
        }
    }
    Component {
        id: helpDialog
        // The dialog is built in the window's dialog layer, from this file's context.
        SpokenCommandHelpList {
            rows: root.sections.spokenCommandHelpRows // qmllint disable unqualified
            legend: root.sections.spokenCommandHelpLegend // qmllint disable unqualified
        }
    }
}
