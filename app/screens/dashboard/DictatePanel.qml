import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The bar under the editor: an idle card with the record button, or, while a take is
// recorded or paused, the panel with its status, timer, meter, live preview and actions.
Item {
    id: root
    required property DashboardEditorController controller
    readonly property DictatePanelState panelState: dictateState
    readonly property var texts: dictateState.text

    implicitHeight: dictateState.recording ? recordingCard.implicitHeight : idleCard.implicitHeight

    DictatePanelState {
        id: dictateState
        controller: root.controller
    }

    PxCard {
        id: idleCard
        objectName: "dictateIdleCard"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: !dictateState.recording
        elevated: true
        implicitHeight: idleRow.implicitHeight + 2 * PxTheme.space["space.12"]

        RowLayout {
            id: idleRow
            x: PxTheme.space["space.16"]
            y: PxTheme.space["space.12"]
            width: parent.width - 2 * PxTheme.space["space.16"]
            spacing: PxTheme.space["space.12"]
            Rectangle {
                implicitWidth: 15
                implicitHeight: 22
                radius: 7.5
                color: "transparent"
                border.width: 1.5
                border.color: PxTheme.color["text.meta"]
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PxText {
                    text: root.texts.dictateTitle
                    typeToken: "type.body"
                    weight: 500
                }
                PxText {
                    Layout.fillWidth: true
                    text: dictateState.subtitle
                    typeToken: "type.small"
                    colorToken: "text.meta"
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
            }
            PxText {
                objectName: "recordHint"
                visible: text !== ""
                text: dictateState.recordHint
                typeToken: "mono.meta"
                colorToken: "text.faint"
            }
            PxRecordButton {
                objectName: "recordButton"
                size: PxRecordSize.Bar
                recording: false
                tooltipLabel: root.texts.dictateRecordTooltip
                showTooltip: true
                pressHandler: () => dictateState.toggle()
            }
        }
    }

    PxCard {
        id: recordingCard
        objectName: "dictateRecordingPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: dictateState.recording
        elevated: true
        implicitHeight: recordingLayout.implicitHeight + 2 * PxTheme.space["space.14"]

        GridLayout {
            id: recordingLayout
            x: PxTheme.space["space.16"]
            y: PxTheme.space["space.14"]
            width: parent.width - 2 * PxTheme.space["space.16"]
            columns: 3
            columnSpacing: PxTheme.space["space.14"]
            rowSpacing: PxTheme.space["space.12"]

            // A positioner, not a layout: nested layouts inside the grid kept stale heights at
            // half-pixel interface scales and overlapped the status row with the live words.
            Column {
                Layout.columnSpan: dictateState.showsLive ? 3 : 1
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: statusRow.implicitWidth
                spacing: PxTheme.space["space.12"]
                RowLayout {
                    id: statusRow
                    width: parent.width
                    spacing: PxTheme.space["space.10"]
                    PxButton {
                        objectName: "discardButton"
                        kind: PxButtonKind.Danger
                        size: Number(PxButtonSize.Row)
                        leadingGlyph: PxGlyph.Cross
                        label: root.texts.dictateDiscard
                        pressHandler: () => dictateState.discard()
                    }
                    PxStatusDot {
                        status: PxStatus.Recording
                        size: 9
                    }
                    PxText {
                        Layout.fillWidth: true
                        text: dictateState.statusLabel
                        typeToken: "type.control"
                        colorToken: "accent.dangerInk"
                        weight: 500
                        elide: Text.ElideRight
                    }
                    PxText {
                        objectName: "elapsedText"
                        text: dictateState.elapsedText
                        typeToken: "mono.timer"
                        colorToken: "text.title"
                    }
                }
                PxMeterPanel {
                    objectName: "dictateMeter"
                    width: parent.width
                    height: dictateState.showsLive ? 56 : 44
                    levels: dictateState.levels
                    held: dictateState.paused
                }
            }

            ColumnLayout {
                visible: dictateState.showsLive
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: PxTheme.space["space.8"]
                RowLayout {
                    Layout.fillWidth: true
                    spacing: PxTheme.space["space.8"]
                    PxText {
                        Layout.fillWidth: true
                        text: root.texts.dictateLiveWords
                        typeToken: "mono.eyebrow"
                        colorToken: "text.eyebrow"
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                    }
                    Rectangle {
                        visible: dictateState.liveBehind
                        implicitWidth: lagRow.implicitWidth + 2 * PxTheme.space["space.8"]
                        implicitHeight: lagRow.implicitHeight + 2 * PxTheme.space["space.4"]
                        radius: 6
                        color: PxTheme.color["banner.warn.bg"]
                        border.width: 1
                        border.color: PxTheme.color["banner.warn.border"]
                        RowLayout {
                            id: lagRow
                            anchors.centerIn: parent
                            spacing: PxTheme.space["space.6"]
                            PxSpinner {
                                size: 9
                                colorToken: "accent.warn"
                            }
                            PxText {
                                text: root.texts.dictateLagging
                                typeToken: "type.pill"
                                colorToken: "accent.warnInk"
                                maximumLineCount: 4
                            }
                        }
                    }
                }
                Flickable {
                    id: liveScroll
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Two whole lines of the newest words at every interface size.
                    readonly property real lineHeight: liveText.lineCount > 0
                                                       ? liveText.implicitHeight / liveText.lineCount : 24
                    Layout.minimumHeight: 2 * lineHeight
                    Layout.preferredHeight: 2 * lineHeight
                    clip: true
                    contentHeight: liveText.implicitHeight
                    contentY: Math.max(0, contentHeight - height)
                    PxText {
                        id: liveText
                        objectName: "liveText"
                        width: liveScroll.width
                        text: dictateState.liveText
                        typeToken: "type.live"
                        colorToken: "text.body"
                        wrapMode: Text.Wrap
                    }
                }
                PxText {
                    Layout.fillWidth: true
                    text: root.texts.dictateLiveDisclaimer
                    typeToken: "type.small"
                    colorToken: "text.faint"
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                visible: dictateState.showsLive
                Layout.fillHeight: true
                implicitWidth: 1
                color: PxTheme.color["border.hairline"]
            }

            ColumnLayout {
                Layout.preferredWidth: 232
                Layout.alignment: Qt.AlignTop
                spacing: PxTheme.space["space.8"]
                PxButton {
                    objectName: "transcribeButton"
                    Layout.fillWidth: true
                    kind: PxButtonKind.App
                    leadingGlyph: PxGlyph.Check
                    label: root.texts.dictateTranscribe
                    hint: dictateState.transcribeHint
                    pressHandler: dictateState.canTranscribe ? () => dictateState.transcribe() : null
                }
                PxButton {
                    objectName: "pauseButton"
                    Layout.fillWidth: true
                    leadingGlyph: dictateState.paused ? PxGlyph.Play : PxGlyph.Pause
                    label: dictateState.paused ? root.texts.dictateResume : root.texts.dictatePause
                    pressHandler: () => dictateState.toggle()
                }
            }
        }
    }
}
