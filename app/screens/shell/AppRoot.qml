import QtQuick
import QtQuick.Templates as T
import Parlavox.Kit
import Parlavox.Screens

// The main window's root: the design tokens of the chosen theme and interface size around
// the page stack that follows the router, and the keyboard shortcuts.
PxThemeScope {
    id: root
    required property AppRootState appRoot

    theme: root.appRoot.theme
    interfaceScale: root.appRoot.interfaceScale

    Rectangle {
        anchors.fill: parent
        color: PxTheme.color["surface.window"]
    }
    T.StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
    }
    AppShortcuts {
        shortcuts: root.appRoot.shortcuts
    }
    Connections {
        target: root.appRoot.router
        function onReplaceStack(page, properties) {
            stack.replace(null, page, properties, T.StackView.Immediate)
        }
        function onPushPage(page, properties) {
            stack.push(page, properties, T.StackView.Immediate)
        }
        function onPopPage() {
            stack.pop(T.StackView.Immediate)
        }
    }
}
