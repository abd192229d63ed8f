import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The wizard's second step: what happens to the data when the application closes.
ColumnLayout {
    id: root
    required property SetupWizardController wizard
    spacing: 0

    PxBanner {
        Layout.fillWidth: true
        compact: true
        tone: PxBannerTone.Info
        title: Translator.translateKey("setupPrivacyEncryptionTitle")
        message: Translator.translateKey("setupPrivacyEncryptionNote") + " "
                 + Translator.translateKey("setupPrivacyOfflineNote")
    }
    PxChoiceCard {
        Layout.topMargin: 16
        Layout.fillWidth: true
        title: Translator.translateKey("setupPrivacyKeepTitle")
        description: Translator.translateKey("setupPrivacyKeepDescription")
        selected: root.wizard.keepDataOnClose
        tapHandler: () => root.wizard.selectKeepDataOnClose(true)
    }
    PxChoiceCard {
        Layout.topMargin: 8
        Layout.fillWidth: true
        title: Translator.translateKey("setupPrivacyEraseTitle")
        description: Translator.translateKey("setupPrivacyEraseDescription")
        selected: !root.wizard.keepDataOnClose
        tapHandler: () => root.wizard.selectKeepDataOnClose(false)
    }
}
