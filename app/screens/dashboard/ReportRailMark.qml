import QtQuick
import Parlavox.Kit

// The mark at the end of a rail row's first line: the creation time when idle, the queued
// label, or a working or recording status dot.
Item {
    id: root
    property int activity: 0 // ReportRowActivity: idle, working, queued, recording
    property string timeText
    property string queuedLabel
    readonly property bool textual: activity === 0 || activity === 2

    implicitWidth: textual ? label.implicitWidth : dot.implicitWidth
    implicitHeight: textual ? label.implicitHeight : dot.implicitHeight

    PxText {
        id: label
        visible: root.textual
        text: root.activity === 2 ? root.queuedLabel : root.timeText
        typeToken: "mono.small"
        colorToken: root.activity === 2 ? "text.meta" : "text.faint"
        wrapMode: Text.NoWrap
    }
    // Made only for a report being worked on or recorded.
    Loader {
        id: dot
        active: !root.textual
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: PxStatusDot {
            status: root.activity === 3 ? PxStatus.Recording : PxStatus.Working // qmllint disable unqualified
            size: root.activity === 3 ? 0 : 9 // qmllint disable unqualified
        }
    }
}
