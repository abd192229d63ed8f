import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// One take: gutter with its number, play button, waveform (or why the audio is gone),
// duration, pills and actions, its editable text, and the repetition warning.
PxCard {
    id: root
    required property TakeRow row

    signal downloadRequested()
    signal deleteRequested()

    elevated: true
    selected: row.playing
    implicitHeight: body.implicitHeight

    Rectangle {
        id: gutter
        width: PxTheme.size["size.gutter"]
        height: root.height
        radius: 10
        color: PxTheme.color[root.row.playing ? "pill.app.bg" : "surface.sunken"]
        PxText {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: PxTheme.space["space.14"]
            text: root.row.numberText
            typeToken: "mono.small"
            colorToken: root.row.playing ? "accent.appInk" : "text.faint"
        }
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: PxTheme.color["border.hairline"]
        }
    }

    ColumnLayout {
        id: body
        x: gutter.width + PxTheme.space["space.12"]
        width: root.width - x - PxTheme.space["space.12"]
        spacing: PxTheme.space["space.8"]

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: PxTheme.space["space.10"]
            spacing: PxTheme.space["space.10"]
            PxPlayButton {
                objectName: "playButton"
                playing: root.row.playing
                tooltipLabel: root.row.playTooltip
                placeholder: !root.row.audioAvailable
                pressHandler: root.row.audioAvailable ? () => root.row.togglePlay() : null
            }
            PxWaveform {
                objectName: "waveform"
                visible: root.row.audioAvailable
                Layout.fillWidth: true
                peaks: root.row.peaks
                progress: root.row.progress
                seekHandler: (fraction) => root.row.seek(fraction)
            }
            PxText {
                visible: !root.row.audioAvailable
                Layout.fillWidth: true
                text: root.row.audioGoneText
                typeToken: "type.meta"
                colorToken: "text.meta"
                elide: Text.ElideRight
            }
            PxText {
                text: root.row.durationText
                typeToken: "mono.meta"
                colorToken: root.row.playing ? "accent.app" : root.row.audioAvailable ? "text.meta" : "text.faint"
            }
            PxPill {
                visible: text !== ""
                text: root.row.rawPillText
                tone: PxPillTone.App
            }
            PxPill {
                visible: text !== ""
                text: root.row.editedPillText
            }
            PxPill {
                visible: text !== ""
                text: root.row.otherModelPillText
            }
            PxButton {
                objectName: "toggleRawButton"
                size: Number(PxButtonSize.Row)
                label: root.row.toggleRawLabel
                pressHandler: () => root.row.toggleRaw()
            }
            PxGlyphButton {
                objectName: "retranscribeButton"
                visible: root.row.audioAvailable
                size: Number(PxGlyphButtonSize.Row)
                glyph: PxGlyph.Redo
                tooltipLabel: root.row.retranscribeTooltip
                pressHandler: () => root.row.retranscribe()
            }
            PxGlyphButton {
                objectName: "downloadButton"
                visible: root.row.audioAvailable
                size: Number(PxGlyphButtonSize.Row)
                glyph: PxGlyph.Download
                tooltipLabel: root.row.downloadTooltip
                pressHandler: () => root.downloadRequested()
            }
            PxGlyphButton {
                objectName: "deleteButton"
                size: Number(PxGlyphButtonSize.Row)
                kind: PxGlyphButtonKind.Danger
                glyph: PxGlyph.Cross
                tooltipLabel: root.row.deleteTooltip
                pressHandler: () => root.deleteRequested()
            }
        }

        PxTextInput {
            id: field
            objectName: "takeField"
            Layout.fillWidth: true
            bare: true
            maximumLines: 0
            typeToken: "type.body"
            text: root.row.fieldText
            changeHandler: (text) => root.row.edit(text)
            Connections {
                target: root.row
                function onRefill(text) { field.text = text }
            }
        }

        // Made only for a take that repeats itself.
        Loader {
            Layout.fillWidth: true
            active: root.row.repetitionText !== ""
            visible: active
            sourceComponent: PxBanner {
                compact: true
                tone: PxBannerTone.Warning
                message: root.row.repetitionText // qmllint disable unqualified
                PxButton {
                    visible: root.row.retranscribeLabel !== "" // qmllint disable unqualified
                    size: Number(PxButtonSize.Row)
                    label: root.row.retranscribeLabel // qmllint disable unqualified
                    pressHandler: () => root.row.retranscribe() // qmllint disable unqualified
                }
            }
        }
        Item { implicitHeight: PxTheme.space["space.4"] }
    }
}
