import QtQuick
import Parlavox.Kit

// Catches the pointer over its whole area and reports the pointed fraction (0..1) on a
// press and while dragging.
MouseArea {
    id: root
    property var seekHandler: null
    cursorShape: Qt.PointingHandCursor
    preventStealing: true
    function report(x) {
        const fraction = PxStyle.seekFraction(x, width)
        if (fraction >= 0) root.seekHandler.call(null, fraction)
    }
    onPressed: (mouse) => report(mouse.x)
    onPositionChanged: (mouse) => { if (pressed) report(mouse.x) }
}
