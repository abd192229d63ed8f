pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The wizard's first step: the interface language and the theme.
ColumnLayout {
    id: root
    required property SetupWizardController wizard
    readonly property var languages: [["fr", "Français"], ["en", "English"], ["de", "Deutsch"],
                                      ["it", "Italiano"], ["es", "Español"]]
    spacing: 0

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: root.languages
            delegate: PxChoiceCard {
                required property var modelData
                objectName: "languageCard:" + modelData[0]
                Layout.fillWidth: true
                title: modelData[1]
                selected: root.wizard.languageCode === modelData[0]
                tapHandler: () => root.wizard.selectLanguage(modelData[0])
            }
        }
    }
    PxText {
        Layout.topMargin: 6
        Layout.fillWidth: true
        text: Translator.translateKey("setupLanguageDescription")
        typeToken: "type.small"
        colorToken: "text.meta"
    }
    PxRowGroup {
        Layout.topMargin: 18
        Layout.fillWidth: true
        PxSettingsRow {
            label: Translator.translateKey("settingsThemeTitle")
            description: Translator.translateKey("settingsThemeDescription")
            PxChoiceGroup {
                width: 240
                values: ["light", "dark", "system"]
                selected: root.wizard.theme
                labelOf: (value) => Translator.translateKey("settingsTheme_" + value)
                changeHandler: (value) => root.wizard.selectTheme(value)
            }
        }
    }
}
