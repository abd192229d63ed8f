import QtQuick
import Parlavox.Kit

GalleryPage {
    id: page
    readonly property var noop: () => {}

    GallerySection {
        caption: "PxBanner: info, warning, error, absence; with and without title; compact"
        Repeater {
            model: [PxBannerTone.Info, PxBannerTone.Warning, PxBannerTone.Error, PxBannerTone.Absence]
            delegate: Column {
                required property int modelData
                spacing: 8
                width: 470
                PxBanner { width: parent.width; tone: modelData; message: "Le modèle est en cours de téléchargement." }
                PxBanner {
                    width: parent.width
                    tone: modelData
                    title: "Titre du bandeau"
                    message: "Un message plus long qui peut passer sur deux lignes lorsque la place manque à droite."
                    PxButton { label: "Réessayer"; size: PxButtonSize.Row; pressHandler: page.noop }
                }
                PxBanner { width: parent.width; tone: modelData; compact: true; message: "Bandeau compact." }
            }
        }
    }
    GallerySection {
        caption: "PxInlineNotice: info, warning, error, absence"
        Repeater {
            model: [PxBannerTone.Info, PxBannerTone.Warning, PxBannerTone.Error, PxBannerTone.Absence]
            delegate: PxInlineNotice {
                required property int modelData
                width: 470
                tone: modelData
                message: "Une note en ligne."
                PxLinkButton { label: "Détails"; pressHandler: page.noop }
            }
        }
    }
    GallerySection {
        caption: "PxPill, PxToneMark, PxStatusDot (default sizes and 16)"
        PxPill { text: "Neutre"; tone: PxPillTone.Neutral }
        PxPill { text: "Application"; tone: PxPillTone.App }
        PxPill { text: "Prêt"; tone: PxPillTone.Mint }
        PxToneMark { colorToken: "accent.info" }
        PxToneMark { colorToken: "accent.danger"; square: true }
        Repeater {
            model: 6
            delegate: Row {
                required property int index
                spacing: 6
                PxStatusDot { status: index }
                PxStatusDot { status: index; size: 16 }
            }
        }
    }
    GallerySection {
        caption: "PxSpinner, PxPulsingDot, PxProgressTrack (0, 0.4, 1.4, −0.2), PxSkeletonLines"
        PxSpinner { size: 11 }
        PxSpinner { size: 20; colorToken: "accent.danger" }
        PxPulsingDot { size: 8 }
        Column {
            spacing: 8
            PxProgressTrack { width: 240; fraction: 0 }
            PxProgressTrack { width: 240; fraction: 0.4 }
            PxProgressTrack { width: 240; fraction: 1.4 }
            PxProgressTrack { width: 240; fraction: -0.2 }
        }
        PxSkeletonLines { width: 300 }
    }
}
