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
    // No highlight: following a take's height as it grows by a long text would animate it
    // (and draw the window) at every frame for minutes.
    highlightFollowsCurrentItem: false

    // A new take, dictated or imported, comes into view, and stays there while the list's
    // height settles (the queue bar appears with it) until the physician scrolls.
    property int arrivedIndex: -1
    function showArrived() {
        if (root.arrivedIndex >= 0 && root.arrivedIndex < root.count)
            root.positionViewAtIndex(root.arrivedIndex, ListView.Contain)
    }
    onHeightChanged: root.showArrived()
    onMovementStarted: root.arrivedIndex = -1
    Connections {
        target: root.model
        function onRowArrived(index) {
            root.arrivedIndex = index
            root.showArrived()
        }
        function onReportShown() { root.arrivedIndex = -1 }
    }

    header: Item {
        id: headerItem
        readonly property TakeList list: ListView.view as TakeList
        readonly property TakeListModel takes: headerItem.list ? headerItem.list.paneState.takes : null
        width: headerItem.list ? headerItem.list.width : 0
        height: playerError.visible ? playerError.implicitHeight + PxTheme.space["space.10"] : 0
        PxBanner {
            id: playerError
            objectName: "takeListPlayerError"
            width: parent.width
            visible: headerItem.takes !== null && headerItem.takes.playerErrorText !== ""
            tone: PxBannerTone.Warning
            message: headerItem.takes ? headerItem.takes.playerErrorText : ""
        }
    }

    // Both looks exist in every row; the row's kind shows one (a placeholder's kind can change).
    delegate: Item {
        id: rowItem
        required property TakeRow row
        readonly property TakeList list: ListView.view as TakeList
        width: rowItem.list ? rowItem.list.width : 0
        height: rowItem.row.kind === 0 ? tile.implicitHeight : placeholder.implicitHeight

        TakeTile {
            id: tile
            width: parent.width
            visible: rowItem.row.kind === 0
            row: rowItem.row
            onDownloadRequested: rowItem.list.downloadTakeAudioRequested(rowItem.row.takeId)
            onDeleteRequested: rowItem.list.deleteTakeRequested(rowItem.row.takeId)
        }
        TakePlaceholderRow {
            id: placeholder
            width: parent.width
            visible: rowItem.row.kind !== 0
            row: rowItem.row
        }
    }

    footer: Item {
        id: footerItem
        readonly property TakeList list: ListView.view as TakeList
        width: footerItem.list ? footerItem.list.width : 0
        height: hint.implicitHeight + PxTheme.space["space.14"]
        PxText {
            id: hint
            objectName: "takeListDropHint"
            anchors.bottom: parent.bottom
            width: parent.width
            text: footerItem.list ? footerItem.list.texts.documentDropHint : ""
            typeToken: "type.meta"
            colorToken: "text.faint"
            wrapMode: Text.Wrap
        }
    }
}
