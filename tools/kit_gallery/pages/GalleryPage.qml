import QtQuick
import Parlavox.Kit

// The frame of a gallery page: the window surface and a padded column of sections.
Rectangle {
    id: root
    default property alias sections: column.data
    color: PxTheme.color["surface.window"]
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48
    Column {
        id: column
        x: 24
        y: 24
        spacing: 20
    }
}
