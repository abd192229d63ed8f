import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The overlay section: the always-on-top mini-recorder and when it shows over other
// applications.
SettingsSectionView {
    id: root
    required property SettingsSectionsViewState sections

    title: sections.sectionTitle
    subtitle: sections.sectionSubtitle

    PxRowGroup {
        Layout.fillWidth: true
        PxSettingsRow {
            label: Translator.translateKey("setupOverlayToggleLabel")
            description: Translator.translateKey("settingsEnableOverlayModeDescription")
            PxToggle {
                objectName: "overlayToggle"
                value: root.sections.useOverlayMode
                changeHandler: (value) => root.sections.setUseOverlayMode(value)
            }
        }
        PxSettingsRow {
            label: Translator.translateKey("settingsOverlayAppSwitchTitle")
            description: Translator.translateKey("settingsOverlayAppSwitchDescription")
            PxChoiceGroup {
                width: 260
                values: ["always", "whileRecording"]
                selected: root.sections.overlayAppSwitchPolicy
                labelOf: (value) => root.sections.choiceLabel("settingsOverlayAppSwitch_", value)
                changeHandler: root.sections.useOverlayMode
                               ? (value) => root.sections.setOverlayAppSwitchPolicy(value) : null
            }
        }
    }
}
