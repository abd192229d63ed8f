pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The general section: theme, language, title question, data on close, the window's keyboard
// shortcuts and the global hot key with its problem banner.
SettingsSectionView {
    id: root
    required property GeneralSectionState section
    required property Item page

    PxRowGroup {
        Layout.fillWidth: true
        PxSettingsRow {
            label: Translator.translateKey("settingsThemeTitle")
            description: Translator.translateKey("settingsThemeDescription")
            PxChoiceGroup {
                objectName: "themePicker"
                width: 260
                values: ["light", "dark", "system"]
                selected: root.section.theme
                labelOf: (value) => root.section.themeLabel(value)
                changeHandler: (value) => root.section.setTheme(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsLanguageTitle")
            description: Translator.translateKey("settingsLanguageDescription")
            PxSelectField {
                objectName: "languageField"
                width: 200
                valueLabel: root.section.languageName
                tapHandler: () => root.section.chooseLanguage(languageDialog, root.page)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsAskTitleOnCreateTitle")
            description: Translator.translateKey("settingsAskTitleOnCreateDescription")
            PxToggle {
                value: root.section.askTitleOnCreate
                changeHandler: (value) => root.section.setAskTitleOnCreate(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsKeepDataOnCloseTitle")
            description: Translator.translateKey("settingsKeepDataOnCloseDescription")
            PxToggle {
                value: root.section.keepDataOnClose
                changeHandler: (value) => root.section.setKeepDataOnClose(value)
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
                    value: root.section.enableKeyboardShortcuts
                    changeHandler: (value) => root.section.setEnableKeyboardShortcuts(value)
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsShortcutHintsTitle")
                description: Translator.translateKey("settingsShortcutHintsDescription")
                PxToggle {
                    objectName: "hintsToggle"
                    value: root.section.showShortcutHints
                    changeHandler: root.section.enableKeyboardShortcuts
                                   ? (value) => root.section.setShowShortcutHints(value) : null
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
                    value: root.section.enableGlobalHotkey
                    changeHandler: (value) => root.section.setEnableGlobalHotkey(value)
                }
            }
            PxSettingsRow {
                label: Translator.translateKey("settingsGlobalHotkeyChordTitle")
                description: Translator.translateKey("settingsGlobalHotkeyChordDescription")
                PxSelectField {
                    objectName: "chordField"
                    width: 200
                    valueLabel: root.section.hotkeyLabel
                    tapHandler: root.section.enableGlobalHotkey
                                ? () => root.section.captureHotkey(hotkeyDialog, root.page) : null
                }
            }
        }
        PxBanner {
            objectName: "hotkeyProblemBanner"
            visible: root.section.hotkeyProblemText !== ""
            Layout.fillWidth: true
            Layout.topMargin: -2
            tone: PxBannerTone.Warning
            title: Translator.translateKey("hotkeyErrorTitle")
            message: root.section.hotkeyProblemText
        }
    }

    Component {
        id: languageDialog
        LanguageDialog { languages: root.section.languages }
    }
    Component {
        id: hotkeyDialog
        HotkeyCaptureDialog { capture: root.section.hotkeyCapture }
    }
}
