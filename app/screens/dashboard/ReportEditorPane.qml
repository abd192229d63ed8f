import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit
import Parlavox.Screens

// The right-hand side of the dashboard: the selected report's header, its note or its takes,
// the drop hint and the dictate panel, all inside the audio drop zone. The page places it
// with its editor controller and answers the requests it cannot handle itself.
Item {
    id: root
    required property DashboardEditorController controller

    signal copyRequested()
    signal moreActionsRequested()
    signal downloadTakeAudioRequested(string takeId)
    signal deleteTakeRequested(string takeId)
    signal formattingSettingsRequested()

    readonly property ReportEditorPaneState paneState: editorState
    readonly property var texts: editorState.text

    ReportEditorPaneState {
        id: editorState
        controller: root.controller
    }

    PxText {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 2 * PxTheme.space["space.20"])
        visible: !editorState.hasReport
        text: root.texts.dashboardNoReportSelected
        typeToken: "type.meta"
        colorToken: "text.meta"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    AudioDropZone {
        anchors.fill: parent
        visible: editorState.hasReport
        paneState: editorState

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ReportHeader {
                Layout.fillWidth: true
                paneState: editorState
                onCopyRequested: root.copyRequested()
                onMoreActionsRequested: root.moreActionsRequested()
                onFormattingSettingsRequested: root.formattingSettingsRequested()
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: PxTheme.space["space.16"]

                Flickable {
                    id: noteView
                    anchors.fill: parent
                    visible: editorState.showsNote
                    contentHeight: noteColumn.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // Another report's note, or a new layout of it, opens at its top.
                    Connections {
                        target: editorState // qmllint disable unqualified
                        function onNoteRefill() { noteView.contentY = 0 }
                    }
                    ColumnLayout {
                        id: noteColumn
                        width: parent.width
                        spacing: PxTheme.space["space.14"]
                        NoteEditor {
                            Layout.fillWidth: true
                            paneState: editorState // qmllint disable unqualified
                        }
                        PxText {
                            Layout.fillWidth: true
                            text: root.texts.documentDropHint
                            typeToken: "type.meta"
                            colorToken: "text.faint"
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Made the first time the dictated tab shows, then kept: a report that opens on
                // its note does not wait for the tiles of its takes.
                Loader {
                    id: takeListSlot
                    anchors.fill: parent
                    visible: !editorState.showsNote
                    active: visible || item !== null
                    sourceComponent: TakeList {
                        paneState: editorState // qmllint disable unqualified
                        T.ScrollBar.vertical: takeScrollBar // qmllint disable unqualified
                        onDownloadTakeAudioRequested: (takeId) => root.downloadTakeAudioRequested(takeId) // qmllint disable unqualified
                        onDeleteTakeRequested: (takeId) => root.deleteTakeRequested(takeId) // qmllint disable unqualified
                    }
                }
                // In the pane's right margin, beside the takes: the rows keep their width.
                PxScrollBar {
                    id: takeScrollBar
                    objectName: "takeScrollBar"
                    visible: takeListSlot.visible && size < 1.0
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.left: parent.right
                    anchors.leftMargin: PxTheme.space["space.4"]
                    // The list estimates the height of the takes it has not laid out: a thumb
                    // taken to an end shows that end's take, whatever the estimate said.
                    function showEnd() {
                        const list = takeListSlot.item as TakeList
                        if (list === null)
                            return
                        if (position + size >= 0.999)
                            list.positionViewAtEnd()
                        else if (position <= 0.001)
                            list.positionViewAtBeginning()
                    }
                    onPositionChanged: if (pressed) showEnd()
                    onPressedChanged: if (!pressed) showEnd()
                }
            }

            DictatePanel {
                Layout.fillWidth: true
                Layout.maximumHeight: root.Window.height > 0 ? root.Window.height / 2 : 100000
                Layout.topMargin: PxTheme.space["space.12"]
                controller: root.controller
            }
        }
    }
}
