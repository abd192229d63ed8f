import QtQuick
import Parlavox.Kit
import Parlavox.Screens

// The overlay engine's root: the mini-recorder, always in the dark tokens at scale 1. Its store
// says hello to the host as soon as it is built.
PxThemeScope {
    id: root
    theme: "dark"
    interfaceScale: 1

    OverlayPanelViewStore {
        id: panelStore
    }

    // The panel's window is at least as high as the view needs.
    implicitHeight: panelView.implicitHeight

    OverlayPanelView {
        id: panelView
        anchors.fill: parent
        store: panelStore
    }
}
