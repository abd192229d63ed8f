import QtQuick
import Parlavox.Kit

// Live input levels (oldest first), in "wave.meterHeld" while held.
PxLevelMeterCanvas {
    property bool held: false
    implicitWidth: 200
    implicitHeight: 40
    color: PxTheme.color[held ? "wave.meterHeld" : "wave.meter"]
}
