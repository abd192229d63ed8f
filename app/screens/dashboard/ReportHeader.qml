import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The report header: editable title and meta line, actions, tab row with the formatting
// link, and the mixed-engine banner.
ColumnLayout {
    id: root
    required property ReportEditorPaneState paneState
    readonly property var texts: paneState.text

    signal copyRequested()
    signal moreActionsRequested()
    signal formattingSettingsRequested()

    spacing: 0

    // The actions beside the title, or under it when beside it the title would neither show
    // whole nor keep half the row (a narrow window, a large interface).
    GridLayout {
        id: titleRow
        objectName: "reportTitleRow"
        readonly property real roomBeside: width - actions.implicitWidth - columnSpacing
        readonly property bool stacked: roomBeside < Math.min(titleBlock.implicitWidth, width / 2)

        Layout.fillWidth: true
        columns: stacked ? 1 : 2
        columnSpacing: PxTheme.space["space.16"]
        rowSpacing: PxTheme.space["space.12"]

        ColumnLayout {
            id: titleBlock
            Layout.fillWidth: true
            spacing: PxTheme.space["space.4"]
            PxTextInput {
                id: titleField
                objectName: "reportTitleField"
                Layout.fillWidth: true
                bare: true
                typeToken: "type.reportTitle"
                text: root.paneState.titleText
                changeHandler: (text) => root.paneState.rename(text)
                Connections {
                    target: root.paneState
                    function onTitleRefill(text) { titleField.text = text }
                }
            }
            PxText {
                Layout.fillWidth: true
                text: root.paneState.metaText
                typeToken: "type.meta"
                colorToken: "text.meta"
                elide: Text.ElideRight
            }
        }

        RowLayout {
            id: actions
            Layout.alignment: Qt.AlignTop | (titleRow.stacked ? Qt.AlignLeft : Qt.AlignRight)
            spacing: PxTheme.space["space.8"]
            PxButton {
                objectName: "writeNoteButton"
                visible: root.paneState.showsWriteNote
                kind: PxButtonKind.Accent
                leadingGlyph: PxGlyph.Pilcrow
                label: root.texts.documentWriteNote
                hint: root.paneState.writeNoteHint
                pressHandler: root.paneState.canWriteNote ? () => root.paneState.writeNote() : null
            }
            PxButton {
                objectName: "copyNoteButton"
                kind: PxButtonKind.Document
                label: root.texts.documentCopyNote
                hint: root.paneState.copyHint
                pressHandler: () => root.copyRequested()
            }
            PxGlyphButton {
                objectName: "moreActionsButton"
                glyph: PxGlyph.More
                tooltipLabel: root.texts.documentMoreActions
                pressHandler: () => root.moreActionsRequested()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: PxTheme.space["space.16"]
        spacing: PxTheme.space["space.4"]
        PxTabSwitcher {
            objectName: "documentTabs"
            tabs: [root.paneState.dictatedTab, root.paneState.noteTab]
            selected: root.paneState.selectedTab
            labelOf: (tab) => tab === root.paneState.noteTab ? root.texts.documentTab_note : root.texts.documentTab_dictated
            busyOf: (tab) => tab === root.paneState.noteTab ? root.paneState.noteBusy : root.paneState.dictatedBusy
            selectHandler: (tab) => root.paneState.selectTab(tab)
        }
        Item { Layout.fillWidth: true }
        PxText {
            text: root.texts.documentFormattingLabel
            typeToken: "type.meta"
            colorToken: "text.meta"
        }
        PxLinkButton {
            objectName: "formattingLink"
            label: root.paneState.formattingModeLabel
            typeToken: "type.meta"
            colorToken: "text.title"
            pressHandler: () => root.formattingSettingsRequested()
        }
    }
    PxDivider { Layout.fillWidth: true }

    PxBanner {
        Layout.fillWidth: true
        Layout.topMargin: PxTheme.space["space.16"]
        visible: root.paneState.mixedEngineText !== ""
        tone: PxBannerTone.Info
        message: root.paneState.mixedEngineText
        PxButton {
            size: Number(PxButtonSize.Row)
            label: root.texts.documentRetranscribeAll
            pressHandler: () => root.paneState.retranscribeAll()
        }
    }
}
