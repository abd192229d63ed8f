import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The first route: the wordmark, then what the start-up is doing (a spinner line, the
// download's progress) or the error banner with its cause and its retry, and below it the
// reset of unreadable settings when that happened in this start.
Rectangle {
    id: root
    required property SplashController controller

    // The page can outlive its controller for a moment when the route leaves.
    readonly property bool loadFailed: root.controller?.loadFailed ?? false
    readonly property bool downloading: root.controller?.downloading ?? false
    readonly property bool hasActiveDownload: root.controller?.hasActiveDownload ?? false
    readonly property real downloadProgress: root.controller?.downloadProgress ?? 0
    readonly property string errorCauseKey: root.controller?.errorCauseKey ?? ""
    readonly property bool settingsReset: root.controller?.settingsReset ?? false
    readonly property string statusKey: root.controller?.statusKey ?? "splashPreloadModel"

    color: PxTheme.color["surface.window"]
    Component.onCompleted: root.controller.watchDestination()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width)
        spacing: 0

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 11
            PxSignalBars { barHeight: 28 }
            PxText {
                text: "Parlavox"
                typeToken: "type.wordmark"
                colorToken: "text.title"
                wrapMode: Text.NoWrap
            }
        }
        Item { Layout.preferredHeight: 34 }

        PxBanner {
            objectName: "splashErrorBanner"
            visible: root.loadFailed
            Layout.fillWidth: true
            tone: PxBannerTone.Error
            // The cause under the failure as the title; the failure alone without a cause.
            title: root.errorCauseKey === "" ? "" : Translator.translateKey("splashError")
            message: Translator.translateKey(root.errorCauseKey === "" ? "splashError" : root.errorCauseKey)
            PxButton {
                kind: PxButtonKind.Danger
                // Through Number(): the lint takes ".Row" for the Row positioner's attached type.
                size: Number(PxButtonSize.Row)
                label: Translator.translateKey("commonRetry")
                pressHandler: () => root.controller.retry()
            }
        }
        PxBanner {
            objectName: "splashSettingsResetBanner"
            visible: root.loadFailed && root.settingsReset
            Layout.fillWidth: true
            Layout.topMargin: 10
            tone: PxBannerTone.Warning
            title: Translator.translateKey("errorSettingsResetTitle")
            message: Translator.translateKey("errorSettingsResetDescription")
        }
        RowLayout {
            visible: !root.loadFailed && !root.hasActiveDownload
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            PxSpinner { size: 11 }
            PxText {
                text: Translator.translateKey(root.statusKey)
                typeToken: "type.meta"
                colorToken: "text.meta"
                wrapMode: Text.NoWrap
            }
        }
        ColumnLayout {
            visible: !root.loadFailed && root.hasActiveDownload
            Layout.fillWidth: true
            spacing: 10
            PxText {
                Layout.alignment: Qt.AlignHCenter
                text: Translator.translateKey("splashDownloadingModel")
                typeToken: "type.meta"
                colorToken: "text.meta"
                wrapMode: Text.NoWrap
            }
            PxProgressTrack {
                Layout.fillWidth: true
                fraction: root.downloadProgress
            }
        }
    }
}
