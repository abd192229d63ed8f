import QtQuick
import Parlavox.Kit
import Parlavox.Screens

// Audio files dropped from the desktop become takes of the selected report; accepted only
// while the recorder is idle, with a halo over the editor while files hover.
DropArea {
    id: root
    required property ReportEditorPaneState paneState
    default property alias content: contentArea.data
    readonly property bool hovering: containsDrag && paneState.acceptsDrops

    objectName: "audioDropZone"
    keys: ["text/uri-list"]
    onEntered: (drag) => drag.accepted = root.paneState.canDrop(drag.urls)
    onDropped: (drop) => root.paneState.dropFiles(drop.urls)

    Item {
        id: contentArea
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        visible: root.hovering
        radius: 10
        color: PxTheme.color["border.halo"]
        border.width: 1
        border.color: PxTheme.color["border.selected"]
    }
}
