import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The wizard's third step: the overlay, the live preview and the keyboard shortcuts.
ColumnLayout {
    id: root
    required property SetupWizardController wizard
    spacing: 0

    PxRowGroup {
        Layout.fillWidth: true
        PxSettingsRow {
            label: Translator.translateKey("setupOverlayToggleLabel")
            description: Translator.translateKey("setupOverlayToggleDescription")
            PxToggle {
                value: root.wizard.useOverlayMode
                changeHandler: (value) => root.wizard.setUseOverlayMode(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("recordLiveTranscriptionHint")
            description: Translator.translateKey("recordLiveTranscriptionDescription")
            PxToggle {
                value: root.wizard.enableLiveTranscription
                changeHandler: (value) => root.wizard.setEnableLiveTranscription(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsShortcutsEnabledTitle")
            description: Translator.translateKey("settingsShortcutsEnabledDescription")
            PxToggle {
                value: root.wizard.enableKeyboardShortcuts
                changeHandler: (value) => root.wizard.setEnableKeyboardShortcuts(value)
            }
        }
    }
}
