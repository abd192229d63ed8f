import QtQuick
import Parlavox.Kit

GalleryPage {
    id: page
    readonly property var noop: () => {}
    readonly property var kinds: [PxButtonKind.Document, PxButtonKind.App, PxButtonKind.Accent, PxButtonKind.Neutral, PxButtonKind.Danger]
    readonly property var kindNames: ["document", "app", "accent", "neutral", "danger"]

    GallerySection {
        caption: "PxButton regular: enabled, disabled, glyph, hint, busy"
        Repeater {
            model: page.kinds
            delegate: Column {
                required property int modelData
                required property int index
                spacing: 6
                PxButton { label: page.kindNames[index]; kind: modelData; pressHandler: page.noop }
                PxButton { label: page.kindNames[index]; kind: modelData }
                PxButton { label: "Télécharger"; kind: modelData; leadingGlyph: PxGlyph.Download; pressHandler: page.noop }
                PxButton { label: "Nouveau"; kind: modelData; hint: "Ctrl+N"; pressHandler: page.noop }
                PxButton { label: "Patienter"; kind: modelData; hint: "Ctrl+N"; busyIndicator: spinner; pressHandler: page.noop }
            }
        }
    }
    GallerySection {
        caption: "PxButton row size"
        Repeater {
            model: page.kinds
            delegate: Column {
                required property int modelData
                required property int index
                spacing: 6
                PxButton { label: page.kindNames[index]; kind: modelData; size: PxButtonSize.Row; pressHandler: page.noop }
                PxButton { label: page.kindNames[index]; kind: modelData; size: PxButtonSize.Row }
                PxButton { label: "Copier"; kind: modelData; size: PxButtonSize.Row; leadingGlyph: PxGlyph.Check; hint: "Ctrl+Shift+C"; pressHandler: page.noop }
            }
        }
        PxButton {
            width: 260
            label: "Étendu, libellé long sur deux lignes au plus avant l'ellipse"
            kind: PxButtonKind.Accent
            expand: true
            hint: "Entrée"
            pressHandler: page.noop
        }
    }
    GallerySection {
        caption: "PxGlyphButton: primary, neutral, danger, disabled; regular, row, explicit 18"
        Repeater {
            model: [PxGlyphButtonKind.Primary, PxGlyphButtonKind.Neutral, PxGlyphButtonKind.Danger]
            delegate: Row {
                required property int modelData
                spacing: 6
                PxGlyphButton { glyph: PxGlyph.More; kind: modelData; tooltipLabel: "Plus"; pressHandler: page.noop }
                PxGlyphButton { glyph: PxGlyph.More; kind: modelData; tooltipLabel: "Plus" }
                PxGlyphButton { glyph: PxGlyph.Redo; kind: modelData; size: PxGlyphButtonSize.Row; tooltipLabel: "Refaire"; pressHandler: page.noop }
                PxGlyphButton { glyph: PxGlyph.Cross; kind: modelData; explicitSize: 18; tooltipLabel: "Effacer"; pressHandler: page.noop }
            }
        }
    }
    GallerySection {
        caption: "PxRecordButton bar, hero, panel: idle, recording, disabled"
        Repeater {
            model: [PxRecordSize.Bar, PxRecordSize.Hero, PxRecordSize.Panel]
            delegate: Row {
                required property int modelData
                spacing: 10
                PxRecordButton { size: modelData; tooltipLabel: "Dicter"; pressHandler: page.noop }
                PxRecordButton { size: modelData; recording: true; tooltipLabel: "Arrêter"; pressHandler: page.noop }
                PxRecordButton { size: modelData; tooltipLabel: "Dicter" }
                PxRecordButton { size: modelData; recording: true; tooltipLabel: "Arrêter" }
            }
        }
    }
    GallerySection {
        caption: "PxPlayButton: idle, playing, disabled, placeholder; PxLinkButton"
        PxPlayButton { tooltipLabel: "Écouter"; pressHandler: page.noop }
        PxPlayButton { playing: true; tooltipLabel: "Pause"; pressHandler: page.noop }
        PxPlayButton { tooltipLabel: "Écouter" }
        PxPlayButton { playing: true; tooltipLabel: "Pause" }
        PxPlayButton { placeholder: true; tooltipLabel: "Audio absent" }
        PxLinkButton { label: "En savoir plus"; pressHandler: page.noop }
        PxLinkButton { label: "Supprimer"; colorToken: "accent.dangerInk"; typeToken: "type.control"; pressHandler: page.noop }
    }
    GallerySection {
        caption: "PxGlyphIcon: every glyph at 10, 14 and 24"
        Repeater {
            model: [10, 14, 24]
            delegate: Row {
                id: glyphRow
                required property int modelData
                spacing: 8
                Repeater {
                    model: 10
                    delegate: PxGlyphIcon {
                        required property int index
                        glyph: index
                        size: glyphRow.modelData
                        color: PxTheme.color["text.title"]
                    }
                }
            }
        }
    }
    Component { id: spinner; PxSpinner { size: 12; colorToken: "accent.app" } }
}
