pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The page of the route "/dashboard": the notice row, the report rail beside the editor (or
// the first-run card while there are no reports), the queue status bar, and the page's
// answers to the main window's shortcuts. Stable interface for the router:
//   scaffold    DashboardScaffold, required: the frame's view state
//   dialogs     ReportDialogs, required: report creation, confirmations and the actions menu
//   pageState   DashboardPageState: the page's flows; with it the page mounts itself, shows the
//               report editor and carries out its intents (settings, dictation, layout, copy)
//   keptTakes   KeptTakesOffer: the notice row's actions on kept takes (none by default)
//   editorPane  Component: shown in place of the report editor (none by default)
//   signals     the intents, also emitted when the page carries them out
Rectangle {
    id: root
    objectName: "dashboardPage"
    required property DashboardScaffold scaffold
    required property ReportDialogs dialogs
    property DashboardPageState pageState: null
    property KeptTakesOffer keptTakes: null
    property Component editorPane: null

    signal openSettingsRequested()
    signal toggleDictationRequested()
    signal transcribeTakeRequested()
    signal layOutReportRequested()
    signal copyNoteRequested()

    // A var: qmllint 6.4 takes this enumeration value for Row's attached type.
    readonly property var rowButtonSize: PxButtonSize.Row

    color: PxTheme.color["surface.window"]
    focus: true

    Component.onCompleted: {
        root.dialogs.attach(root, createReportDialog, confirmDialog, reportActionsMenu)
        if (root.pageState)
            root.pageState.mount(root)
    }
    Component.onDestruction: {
        if (root.pageState)
            root.pageState.unmount()
    }

    onOpenSettingsRequested: root.pageState?.openSettings("")
    onToggleDictationRequested: root.pageState?.toggleDictation()
    onTranscribeTakeRequested: root.pageState?.transcribeTake()
    onLayOutReportRequested: root.pageState?.layOutReport()
    onCopyNoteRequested: root.pageState?.copyNote()

    // The page's answers to the main window's shortcut intents, while it is on screen.
    ShortcutActions {
        objectName: "dashboardShortcutActions"
        active: root.visible
        newReport: root.scaffold.canCreateReport
        toggleDictation: true
        transcribeTake: root.scaffold.canTranscribeTake
        formatReport: root.scaffold.canLayOutReport
        copyNote: root.scaffold.canCopyNote
        openSettings: true
        onNewReportTriggered: root.dialogs.createReportFromShortcut()
        onToggleDictationTriggered: root.toggleDictationRequested()
        onTranscribeTakeTriggered: root.transcribeTakeRequested()
        onFormatReportTriggered: root.layOutReportRequested()
        onCopyNoteTriggered: root.copyNoteRequested()
        onOpenSettingsTriggered: root.openSettingsRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PxInlineNotice {
            objectName: "reportStoreBanner"
            Layout.fillWidth: true
            visible: root.scaffold.storeBanner.shown
            message: root.scaffold.storeBanner.message
            tone: PxBannerTone.Error
            PxButton {
                objectName: "reportStoreRetry"
                size: root.rowButtonSize
                label: root.scaffold.storeBanner.retryLabel
                // No second try while the keychain is still being asked.
                pressHandler: root.scaffold.storeBanner.canRetry ? () => root.pageState?.retryReportStore() : null
            }
        }
        PxInlineNotice {
            objectName: "dashboardNotice"
            Layout.fillWidth: true
            visible: root.scaffold.notice.shown
            message: root.scaffold.notice.message
            tone: root.scaffold.notice.tone
            PxButton {
                objectName: "dashboardNoticeAddKeptTakes"
                visible: root.keptTakes !== null && root.keptTakes.offered && !root.scaffold.notice.showsPageNotice
                size: root.rowButtonSize
                label: root.keptTakes !== null ? root.keptTakes.addLabel : ""
                pressHandler: () => root.keptTakes.add()
            }
            PxButton {
                objectName: "dashboardNoticeDiscardKeptTakes"
                visible: root.keptTakes !== null && root.keptTakes.offered && !root.scaffold.notice.showsPageNotice
                size: root.rowButtonSize
                label: root.keptTakes !== null ? root.keptTakes.discardLabel : ""
                pressHandler: () => root.keptTakes.discard()
            }
            PxButton {
                objectName: "dashboardNoticeClose"
                size: root.rowButtonSize
                label: root.scaffold.notice.closeLabel
                pressHandler: () => root.scaffold.notice.close()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ReportRail {
                objectName: "reportRail"
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth
                rail: root.scaffold.rail
                onNewReportRequested: root.dialogs.createReportFromShortcut()
                onOpenSettingsRequested: root.openSettingsRequested()
                onDeleteReportRequested: (reportId) => root.dialogs.confirmDeleteReport(reportId)
            }

            Item {
                id: editorArea
                Layout.fillWidth: true
                Layout.fillHeight: true

                FirstRunCard {
                    objectName: "firstRunCard"
                    anchors.fill: parent
                    visible: root.scaffold.showsFirstRunCard
                    scaffold: root.scaffold
                    onRecordRequested: root.dialogs.createReportAndRecord()
                    onOpenSettingsRequested: root.openSettingsRequested()
                }
                Loader {
                    objectName: "editorSlot"
                    anchors.fill: parent
                    active: !root.scaffold.showsFirstRunCard && root.editorPane !== null
                    sourceComponent: root.editorPane
                }
                // One pane while the page has its state (a Loader of this file's bound
                // components would give them a context of their own).
                Repeater {
                    model: root.pageState !== null && root.editorPane === null && !root.scaffold.showsFirstRunCard ? 1 : 0
                    ReportEditorPane {
                        objectName: "reportEditorPane"
                        x: PxTheme.space["space.20"]
                        y: PxTheme.space["space.20"]
                        width: editorArea.width - 2 * PxTheme.space["space.20"]
                        height: editorArea.height - PxTheme.space["space.20"] - PxTheme.space["space.12"]
                        controller: root.pageState.editor
                        onCopyRequested: root.copyNoteRequested()
                        onMoreActionsRequested: root.dialogs.showReportActions()
                        onDownloadTakeAudioRequested: (takeId) => root.pageState.requestDownloadTakeAudio(takeId)
                        onDeleteTakeRequested: (takeId) => root.dialogs.confirmDeleteTake(takeId)
                        onFormattingSettingsRequested: root.pageState.openFormattingSettings()
                    }
                }
            }
        }

        QueueStatusBar {
            objectName: "queueStatusBar"
            Layout.fillWidth: true
            visible: root.scaffold.queue.active
            queue: root.scaffold.queue
            onPanelRequested: PxDialogs.openDialogFor(queuePanel, root, root.scaffold.queue.closeLabel, true, null)
        }
    }

    Component {
        id: queuePanel
        QueuePanel { queue: root.scaffold.queue }
    }
    Component {
        id: createReportDialog
        CreateReportDialog { dialogs: root.dialogs }
    }
    Component {
        id: confirmDialog
        ConfirmActionDialog { dialogs: root.dialogs }
    }
    Component {
        id: reportActionsMenu
        ReportActionsMenu { dialogs: root.dialogs }
    }
}
