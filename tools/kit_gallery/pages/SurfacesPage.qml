import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit

GalleryPage {
    id: page
    readonly property var noop: () => {}
    readonly property var sink: (value) => {}

    GallerySection {
        caption: "PxCard: plain, muted, selected, elevated, selected and elevated, dashed, dashed with colour"
        PxCard { width: 130; height: 70; padding: 12; PxText { text: "Carte"; typeToken: "type.control" } }
        PxCard { width: 130; height: 70; padding: 12; muted: true; PxText { text: "Atténuée"; typeToken: "type.control" } }
        PxCard { width: 130; height: 70; padding: 12; selected: true; PxText { text: "Choisie"; typeToken: "type.control" } }
        PxCard { width: 130; height: 70; padding: 12; elevated: true; PxText { text: "Élevée"; typeToken: "type.control" } }
        PxCard { width: 130; height: 70; padding: 12; selected: true; elevated: true; PxText { text: "Les deux"; typeToken: "type.control" } }
        PxCard { width: 130; height: 70; padding: 12; dashed: true; PxText { text: "Pointillés"; typeToken: "type.control" } }
        PxCard { width: 130; height: 70; padding: 12; dashed: true; borderColor: PxTheme.color["accent.danger"]; PxText { text: "Couleur"; typeToken: "type.control" } }
    }
    GallerySection {
        caption: "PxRowGroup with PxSettingsRow, PxDivider, PxMetaRow, PxText, PxSectionTitle"
        PxRowGroup {
            width: 520
            PxSettingsRow {
                label: "Lancer au démarrage"
                description: "Ouvre l'application à l'ouverture de session."
                PxToggle { value: true; changeHandler: page.sink }
            }
            PxSettingsRow {
                label: "Langue"
                description: "La langue de l'interface et de la dictée."
                link: Component { PxLinkButton { label: "Aide"; pressHandler: page.noop } }
                PxSelectField { valueLabel: "Français"; tapHandler: page.noop }
            }
            PxSettingsRow {
                label: "Taille de l'interface"
                description: "Agrandit ou réduit textes et contrôles."
                PxButton { label: "Modifier"; size: PxButtonSize.Row; pressHandler: page.noop }
            }
        }
        Column {
            width: 400
            spacing: 10
            PxDivider { width: parent.width }
            PxDivider { width: parent.width; subtle: true }
            PxMetaRow { width: parent.width; text: "Hier" }
            PxText { width: parent.width; text: "Texte du corps, style par défaut « type.body » sur plusieurs lignes si besoin."; typeToken: "type.body" }
            PxText { text: "sans jeton de type : capitales"; colorToken: "text.eyebrow" }
            PxSectionTitle { text: "Titre de section" }
        }
    }
    GallerySection {
        caption: "PxRailItem: selected, unselected; PxPopover with PxMenuItem; PxModal"
        Column {
            width: 272
            spacing: 4
            PxRailItem {
                width: parent.width
                title: "Consultation du 12 mars"
                subtitle: "Il y a 2 h · 3 prises"
                selected: true
                tapHandler: page.noop
                confirmLabel: "Supprimer"
                activity: Component { PxStatusDot { status: PxStatus.Working } }
            }
            PxRailItem {
                width: parent.width
                title: "Compte rendu opératoire avec un titre très long"
                subtitle: "Hier"
                tapHandler: page.noop
                confirmLabel: "Supprimer"
                activity: Component { PxStatusDot { status: PxStatus.Ready } }
            }
        }
        PxPopover {
            popoverWidth: 232
            PxMenuItem { tapHandler: page.noop; PxText { text: "Renommer"; typeToken: "type.control"; wrapMode: Text.NoWrap } }
            PxMenuItem { PxText { text: "Sans action"; typeToken: "type.control"; colorToken: "text.faint"; wrapMode: Text.NoWrap } }
            PxMenuItem { last: true; tapHandler: page.noop; PxText { text: "Supprimer"; typeToken: "type.control"; colorToken: "accent.dangerInk"; wrapMode: Text.NoWrap } }
        }
        PxModal {
            requestedWidth: 360
            requestedHeight: 180
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                PxText { text: "Boîte de dialogue"; typeToken: "type.panelTitle"; colorToken: "text.title" }
                PxText { text: "Le contenu d'une boîte modale."; typeToken: "type.body"; Layout.fillWidth: true }
                Item { Layout.fillHeight: true }
                PxButton { label: "Fermer"; kind: PxButtonKind.App; pressHandler: page.noop; Layout.alignment: Qt.AlignRight }
            }
        }
    }
    GallerySection {
        caption: "PxScrollBar beside a list longer than its view: at the top, half way"
        Repeater {
            model: [0, 0.5]
            Rectangle {
                id: frame
                required property real modelData
                width: 240
                height: 160
                color: PxTheme.color["surface.rail"]
                ListView {
                    id: list
                    anchors.fill: parent
                    anchors.rightMargin: PxTheme.space["space.8"]
                    clip: true
                    model: 30
                    Component.onCompleted: list.contentY = frame.modelData * (30 * 24 - list.height)
                    delegate: PxText {
                        required property int index
                        leftPadding: 10
                        height: 24
                        text: "Compte rendu " + (index + 1)
                        typeToken: "type.control"
                    }
                    T.ScrollBar.vertical: bar
                }
                PxScrollBar {
                    id: bar
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                }
            }
        }
    }
}
