pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The dictated tab: the player's warning, one row per take or pending take (rows keep their
// identity across every rebuild), then the drop hint.
ListView {
    id: root
    required property ReportEditorPaneState paneState
    readonly property var texts: paneState.text

    signal downloadTakeAudioRequested(string takeId)
    signal deleteTakeRequested(string takeId)

    objectName: "takeList"
    model: paneState.takes
    clip: true
    spacing: PxTheme.space["space.10"]
    boundsBehavior: Flickable.StopAtBounds

    header: Item {
        width: root.width
        height: playerError.visible ? playerError.implicitHeight + PxTheme.space["space.10"] : 0
        PxBanner {
            id: playerError
            width: parent.width
            visible: root.paneState.takes !== null && root.paneState.takes.playerErrorText !== ""
            tone: PxBannerTone.Warning
            message: root.paneState.takes ? root.paneState.takes.playerErrorText : ""
        }
    }

    // Both looks exist in every row; the row's kind shows one (a placeholder's kind can change).
    delegate: Item {
        id: rowItem
        required property TakeRow row
        width: root.width
        height: rowItem.row.kind === 0 ? tile.implicitHeight : placeholder.implicitHeight

        TakeTile {
            id: tile
            width: parent.width
            visible: rowItem.row.kind === 0
            row: rowItem.row
            onDownloadRequested: root.downloadTakeAudioRequested(rowItem.row.takeId)
            onDeleteRequested: root.deleteTakeRequested(rowItem.row.takeId)
        }
        TakePlaceholderRow {
            id: placeholder
            width: parent.width
            visible: rowItem.row.kind !== 0
            row: rowItem.row
        }
    }

    footer: Item {
        width: root.width
        height: hint.implicitHeight + PxTheme.space["space.14"]
        PxText {
            id: hint
            anchors.bottom: parent.bottom
            width: parent.width
            text: root.texts.documentDropHint
            typeToken: "type.meta"
            colorToken: "text.faint"
            wrapMode: Text.Wrap
        }
    }
}
