import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A window with an open dialog over the scrim, and a popover page.
GalleryPage {
    id: page
    readonly property var noop: () => {}
    property Component dialog: Component {
        PxModal {
            property PxDialogRoute route
            requestedWidth: 460
            requestedHeight: 240
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 22
                spacing: 10
                PxText { text: "Supprimer le rapport ?"; typeToken: "type.panelTitle"; colorToken: "text.title" }
                PxText { text: "Le texte et l'audio des prises seront effacés."; typeToken: "type.body"; Layout.fillWidth: true }
                Item { Layout.fillHeight: true }
                Row {
                    spacing: 8
                    Layout.alignment: Qt.AlignRight
                    PxButton { label: "Annuler"; pressHandler: page.noop }
                    PxButton { label: "Supprimer"; kind: PxButtonKind.Danger; pressHandler: page.noop }
                }
            }
        }
    }
    property Component popover: Component {
        PxPopover {
            popoverWidth: 232
            PxMenuItem { tapHandler: page.noop; PxText { text: "Renommer"; typeToken: "type.control"; wrapMode: Text.NoWrap } }
            PxMenuItem { last: true; tapHandler: page.noop; PxText { text: "Supprimer"; typeToken: "type.control"; colorToken: "accent.dangerInk"; wrapMode: Text.NoWrap } }
        }
    }

    GallerySection {
        caption: "Dialog layer: PxModal through PxDialogs over the scrim; a popover pushed inside the window"
        flowWidth: 640
        PxBanner { width: 600; tone: PxBannerTone.Info; message: "Le contenu de la fenêtre sous la boîte de dialogue." }
        PxButton { label: "Ouvrir"; kind: PxButtonKind.App; pressHandler: page.noop }
        PxSkeletonLines { width: 600 }
        Item { width: 600; height: 260 }
    }
}
