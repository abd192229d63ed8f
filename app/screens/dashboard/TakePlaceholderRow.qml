import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// A take waiting for (queued) or undergoing (transcribing) transcription, or a dropped file
// being converted; the share of the work done shows once it is known.
PxCard {
    id: root
    required property TakeRow row
    readonly property bool transcribing: row.kind === 1
    readonly property bool measured: row.workFraction !== undefined

    muted: true
    dashed: !transcribing
    implicitHeight: body.implicitHeight + 2 * PxTheme.space["space.12"]

    Item {
        id: gutter
        width: PxTheme.size["size.gutter"]
        height: root.height
        PxText {
            visible: !root.transcribing
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: PxTheme.space["space.14"]
            text: root.row.numberText
            typeToken: "mono.small"
            colorToken: "text.faint"
        }
        PxSpinner {
            visible: root.transcribing
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: PxTheme.space["space.14"]
            size: 11
        }
    }

    ColumnLayout {
        id: body
        x: gutter.width + PxTheme.space["space.12"]
        y: PxTheme.space["space.12"]
        width: root.width - x - PxTheme.space["space.12"]
        spacing: PxTheme.space["space.8"]
        RowLayout {
            Layout.fillWidth: true
            spacing: PxTheme.space["space.10"]
            PxText {
                text: root.row.label
                typeToken: "type.control"
                colorToken: root.transcribing ? "accent.appInk" : "text.secondary"
                weight: root.transcribing ? 500 : 0
            }
            PxText {
                Layout.fillWidth: true
                text: root.row.modelLabel
                typeToken: "type.meta"
                colorToken: "text.faint"
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            PxText {
                objectName: "placeholderTime"
                text: root.row.durationText
                typeToken: "mono.meta"
                colorToken: "text.faint"
            }
        }
        PxSkeletonLines {
            visible: root.transcribing && !root.measured
            Layout.fillWidth: true
        }
        RowLayout {
            objectName: "takeWorkProgress"
            visible: root.measured
            Layout.fillWidth: true
            spacing: PxTheme.space["space.10"]
            PxProgressTrack {
                objectName: "takeWorkBar"
                Layout.fillWidth: true
                fraction: root.measured ? root.row.workFraction : 0
                indeterminate: root.row.workFinishing
            }
            PxText {
                objectName: "takeWorkText"
                text: root.row.workText
                typeToken: "mono.meta"
                colorToken: "text.faint"
            }
        }
    }
}
