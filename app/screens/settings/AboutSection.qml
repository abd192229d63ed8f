import QtQuick
import Parlavox.Kit
import Parlavox.Screens

// The version row: up to date, or the newer version with a button to the product's site.
PxRowGroup {
    id: root
    required property SettingsSectionsViewState sections

    PxSettingsRow {
        label: Translator.translateKey("settingsVersionTitle")
        description: root.sections.versionDescription
        PxStatusDot {
            visible: !root.sections.updateAvailable
            status: PxStatus.Ready
        }
        PxButton {
            objectName: "updateButton"
            visible: root.sections.updateAvailable
            label: Translator.translateKey("settingsVersionUpdate")
            kind: PxButtonKind.Accent
            pressHandler: () => root.sections.openProductWebPage()
        }
    }
}
