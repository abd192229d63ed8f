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

    OverlayPanelView {
        anchors.fill: parent
        store: panelStore
    }
}
