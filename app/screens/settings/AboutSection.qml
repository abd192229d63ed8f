import QtQuick
import Parlavox.Kit
import Parlavox.Screens

// The version row: up to date, or the newer version with a button to the product's site.
PxRowGroup {
    id: root
    required property AboutSectionState section

    PxSettingsRow {
        objectName: "versionRow"
        label: Translator.translateKey("settingsVersionTitle")
        description: root.section.versionDescription
        PxStatusDot {
            objectName: "versionReadyDot"
            visible: !root.section.updateAvailable
            status: PxStatus.Ready
        }
        PxButton {
            objectName: "updateButton"
            visible: root.section.updateAvailable
            label: Translator.translateKey("settingsVersionUpdate")
            kind: PxButtonKind.Accent
            pressHandler: () => root.section.openProductWebPage()
        }
    }
}
