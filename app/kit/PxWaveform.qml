import QtQuick
import Parlavox.Kit

// A take's peaks with its playback progress (null: not playing); seekable with a handler.
Item {
    id: root
    property var peaks: []
    property var progress: null
    property var seekHandler: null

    implicitWidth: 200
    implicitHeight: PxTheme.size["size.wave"]
    height: implicitHeight

    PxWaveformCanvas {
        anchors.fill: parent
        peaks: root.peaks
        progress: root.progress
        idleColor: PxTheme.color["wave.idle"]
        playedColor: PxTheme.color["wave.played"]
        unplayedColor: PxTheme.color["wave.unplayed"]
    }
    PxWaveformSeekArea {
        anchors.fill: parent
        enabled: typeof root.seekHandler === "function"
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        seekHandler: root.seekHandler
    }
}
