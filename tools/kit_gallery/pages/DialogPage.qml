import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A window with an open dialog over the scrim, and a popover page.
GalleryPage {
    id: page
    readonly property var noop: () => {}
    // The confirmation as the dashboard asks it: 460 × 220, title, description taking the free
    // height, the buttons at the end.
    property Component dialog: Component {
        PxModal {
            property PxDialogRoute route
            requestedWidth: 460
            requestedHeight: 220
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 26
                spacing: 10
                PxText {
                    text: "Supprimer le rapport ?"
                    typeToken: "type.panelTitle"
                    colorToken: "text.title"
                    Layout.fillWidth: true
                }
                PxText {
                    text: "Le texte et l'audio des prises seront effacés. Cette action est définitive."
                    typeToken: "type.meta"
                    colorToken: "text.secondary"
                    verticalAlignment: Text.AlignTop
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                RowLayout {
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
