pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The general section: theme, language, title question, data on close, the window's keyboard
// shortcuts and the global hot key with its problem banner.
SettingsSectionView {
    id: root
    required property SettingsSectionsViewState sections
    required property Item page

    title: sections.sectionTitle
    subtitle: sections.sectionSubtitle

    PxRowGroup {
        Layout.fillWidth: true
        PxSettingsRow {
            label: Translator.translateKey("settingsThemeTitle")
            description: Translator.translateKey("settingsThemeDescription")
            PxChoiceGroup {
                objectName: "themePicker"
                width: 260
                values: ["light", "dark", "system"]
                selected: root.sections.theme
                labelOf: (value) => root.sections.themeLabel(value)
                changeHandler: (value) => root.sections.setTheme(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsLanguageTitle")
            description: Translator.translateKey("settingsLanguageDescription")
            PxSelectField {
                objectName: "languageField"
                width: 200
                valueLabel: root.sections.languageName
                tapHandler: () => root.sections.chooseLanguage(languageDialog, root.page)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsAskTitleOnCreateTitle")
            description: Translator.translateKey("settingsAskTitleOnCreateDescription")
            PxToggle {
                value: root.sections.askTitleOnCreate
                changeHandler: (value) => root.sections.setAskTitleOnCreate(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsKeepDataOnCloseTitle")
            description: Translator.translateKey("settingsKeepDataOnCloseDescription")
            PxToggle {
                value: root.sections.keepDataOnClose
                changeHandler: (value) => root.sections.setKeepDataOnClose(value)
            }
        }
    }

    SettingsBlock {
        heading: Translator.translateKey("settingsShortcutsBlock")
        PxRowGroup {
            Layout.fillWidth: true
            PxSettingsRow {
                label: Translator.translateKey("settingsShortcutsEnabledTitle")
                description: Translator.translateKey("settingsShortcutsEnabledDescription")
                PxToggle {
                    objectName: "shortcutsToggle"
                    value: root.sections.enableKeyboardShortcuts
                    changeHandler: (value) => root.sections.setEnableKeyboardShortcuts(value)
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsShortcutHintsTitle")
                description: Translator.translateKey("settingsShortcutHintsDescription")
                PxToggle {
                    objectName: "hintsToggle"
                    value: root.sections.showShortcutHints
                    changeHandler: root.sections.enableKeyboardShortcuts
                                   ? (value) => root.sections.setShowShortcutHints(value) : null
                }
            }
        }
        PxRowGroup {
            Layout.fillWidth: true
            Layout.topMargin: -2
            PxSettingsRow {
                label: Translator.translateKey("settingsGlobalHotkeyTitle")
                description: Translator.translateKey("settingsGlobalHotkeyDescription")
                PxToggle {
                    objectName: "globalHotkeyToggle"
                    value: root.sections.enableGlobalHotkey
                    changeHandler: (value) => root.sections.setEnableGlobalHotkey(value)
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsGlobalHotkeyChordTitle")
                description: Translator.translateKey("settingsGlobalHotkeyChordDescription")
                PxSelectField {
                    objectName: "chordField"
                    width: 200
                    valueLabel: root.sections.hotkeyLabel
                    tapHandler: root.sections.enableGlobalHotkey
                                ? () => root.sections.captureHotkey(hotkeyDialog, root.page) : null
                }
            }
        }
        PxBanner {
            objectName: "hotkeyProblemBanner"
            visible: root.sections.hotkeyProblemText !== ""
            Layout.fillWidth: true
            Layout.topMargin: -2
            tone: PxBannerTone.Warning
            title: Translator.translateKey("hotkeyErrorTitle")
            message: root.sections.hotkeyProblemText
        }
    }

    Component {
        id: languageDialog
        LanguageDialog { languages: root.sections.languages }
    }
    Component {
        id: hotkeyDialog
        HotkeyCaptureDialog { capture: root.sections.hotkeyCapture }
    }
}
