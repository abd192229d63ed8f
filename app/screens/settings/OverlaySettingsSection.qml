import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The overlay section: the always-on-top mini-recorder and when it shows over other
// applications.
SettingsSectionView {
    id: root
    required property OverlaySectionState section

    PxRowGroup {
        Layout.fillWidth: true
        PxSettingsRow {
            label: Translator.translateKey("setupOverlayToggleLabel")
            description: Translator.translateKey("settingsEnableOverlayModeDescription")
            PxToggle {
                objectName: "overlayToggle"
                value: root.section.useOverlayMode
                changeHandler: (value) => root.section.setUseOverlayMode(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsOverlayAppSwitchTitle")
            description: Translator.translateKey("settingsOverlayAppSwitchDescription")
            PxChoiceGroup {
                width: 260
                values: ["always", "whileRecording"]
                selected: root.section.overlayAppSwitchPolicy
                labelOf: (value) => root.section.choiceLabel("settingsOverlayAppSwitch_", value)
                changeHandler: root.section.useOverlayMode
                               ? (value) => root.section.setOverlayAppSwitchPolicy(value) : null
            }
        }
    }
}
