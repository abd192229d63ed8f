import QtQuick
import Parlavox.Kit

// One gallery page inside a theme scope.
PxThemeScope {
    id: scope
    property url page
    readonly property Item pageItem: loader.item
    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    Loader {
        id: loader
        anchors.fill: parent
        source: scope.page
    }
}
