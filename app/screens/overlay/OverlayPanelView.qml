import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The mini-recorder: a header band (mark, product name, status line, grip) over the record
// button, the meter with the elapsed time and the three action buttons. Every press sends one
// command through the store. A message in the status line shows whole, on as many lines as it
// takes: the view's implicit height grows with it, and the panel with that.
PxCard {
    id: root
    required property OverlayPanelViewStore store

    padding: PxTheme.space["space.10"]
    implicitHeight: panelColumn.implicitHeight + 2 * root.padding

    ColumnLayout {
        id: panelColumn
        width: root.width - 2 * root.padding
        height: root.height - 2 * root.padding
        spacing: PxTheme.space["space.6"]

        RowLayout {
            objectName: "overlayHeader"
            Layout.fillWidth: true
            spacing: PxTheme.space["space.6"]

            // The mark, the name and the dot stay beside the first line of a long message.
            RowLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredHeight: grip.implicitHeight
                spacing: PxTheme.space["space.6"]

                PxSignalBars {
                    barHeight: 12
                }
                PxText {
                    text: "Parlavox"
                    typeToken: "type.label"
                    colorToken: "text.title"
                    wrapMode: Text.NoWrap
                }
                PxStatusDot {
                    objectName: "overlayStatusDot"
                    Layout.leftMargin: PxTheme.space["space.4"]
                    status: root.store.statusDot
                    size: 7
                }
            }
            PxText {
                id: statusText
                objectName: "overlayStatusText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                // Its first line centred on the band of the mark and the grip.
                topPadding: Math.max(0, (grip.implicitHeight - statusMetrics.height) / 2)
                text: root.store.statusText
                typeToken: "type.small"
                colorToken: root.store.statusColorToken
                wrapMode: root.store.statusIsMessage ? Text.Wrap : Text.NoWrap
                elide: root.store.statusIsMessage ? Text.ElideNone : Text.ElideRight

                FontMetrics {
                    id: statusMetrics
                    font: statusText.font
                }
            }
            Rectangle {
                id: grip
                objectName: "overlayGrip"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 20
                implicitHeight: 18
                radius: PxTheme.radius["radius.pill"]
                color: gripArea.containsMouse ? PxTheme.hoverOverlay["surface.card"] : "transparent"

                PxGlyphIcon {
                    anchors.centerIn: parent
                    glyph: PxGlyph.Grip
                    size: 12
                    color: PxTheme.color["text.meta"]
                }
                MouseArea {
                    id: gripArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.OpenHandCursor
                    onPressed: root.store.startDrag()
                    onDoubleClicked: root.store.restoreMainWindow()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: PxTheme.space["space.10"]

            PxRecordButton {
                objectName: "overlayRecordButton"
                size: PxRecordSize.Panel
                recording: root.store.recording
                tooltipLabel: root.store.recordLabel
                pressHandler: root.store.controlsEnabled ? (() => root.store.toggleRecording()) : null
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: PxTheme.space["space.2"]

                Item {
                    Layout.fillWidth: true
                    implicitHeight: PxTheme.size["size.meterPanel"]

                    PxLevelMeter {
                        objectName: "overlayMeter"
                        anchors.fill: parent
                        visible: root.store.meterVisible
                        levels: root.store.amplitudes
                        held: root.store.meterHeld
                    }
                }
                PxText {
                    objectName: "overlayElapsed"
                    text: root.store.elapsedText
                    typeToken: "mono.meta"
                    colorToken: "text.meta"
                    wrapMode: Text.NoWrap
                }
            }

            PxGlyphButton {
                objectName: "overlayTranscribeButton"
                glyph: PxGlyph.Check
                kind: PxGlyphButtonKind.Primary
                size: PxGlyphButtonSize.Regular
                tooltipLabel: root.store.transcribeLabel
                pressHandler: root.store.transcribeEnabled ? (() => root.store.transcribe()) : null
            }
            PxGlyphButton {
                objectName: "overlayGenerateReportButton"
                glyph: PxGlyph.Pilcrow
                kind: PxGlyphButtonKind.Neutral
                size: PxGlyphButtonSize.Regular
                tooltipLabel: root.store.generateReportLabel
                pressHandler: root.store.generateReportEnabled ? (() => root.store.generateReport()) : null
            }
            PxGlyphButton {
                objectName: "overlayDiscardButton"
                glyph: PxGlyph.Cross
                kind: PxGlyphButtonKind.Danger
                size: PxGlyphButtonSize.Regular
                tooltipLabel: root.store.discardLabel
                pressHandler: root.store.discardEnabled ? (() => root.store.discard()) : null
            }
        }
    }
}
