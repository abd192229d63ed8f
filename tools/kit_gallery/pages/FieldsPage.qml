import QtQuick
import Parlavox.Kit

GalleryPage {
    id: page
    readonly property var noop: () => {}
    readonly property var sink: (value) => {}

    GallerySection {
        caption: "PxTextInput: empty with hint, filled, error, bare, multi-line growing; PxSearchField"
        PxTextInput { width: 240; hint: "Titre du rapport"; changeHandler: page.sink }
        PxTextInput { width: 240; text: "Compte rendu opératoire"; changeHandler: page.sink }
        PxTextInput { width: 240; text: "Valeur invalide"; error: true; changeHandler: page.sink }
        PxTextInput { width: 240; bare: true; hint: "Champ nu"; changeHandler: page.sink }
        PxTextInput {
            width: 240
            maximumLines: 0
            text: "Un texte sur plusieurs lignes qui fait grandir le champ à mesure qu'il s'allonge, sans limite."
            changeHandler: page.sink
        }
        PxSearchField { width: 240; hint: "Rechercher"; clearLabel: "Effacer"; changeHandler: page.sink }
        PxSearchField { width: 240; text: "écho"; hint: "Rechercher"; clearLabel: "Effacer"; changeHandler: page.sink }
    }
    GallerySection {
        caption: "PxSelectField: enabled, without handler, disabled; PxToggle on/off/disabled"
        PxSelectField { valueLabel: "Français"; tapHandler: page.noop }
        PxSelectField { valueLabel: "Sans action" }
        PxSelectField { valueLabel: "Désactivé"; available: false; tapHandler: page.noop }
        PxToggle { value: true; changeHandler: page.sink }
        PxToggle { value: false; changeHandler: page.sink }
        PxToggle { value: true }
        PxToggle { value: false }
        PxRadioMark { selected: false }
        PxRadioMark { selected: true }
    }
    GallerySection {
        caption: "PxChoiceCard: selected, unselected, with and without description"
        PxChoiceCard { width: 300; title: "Mise en page locale"; description: "Des règles rapides, sans modèle."; selected: true; tapHandler: page.noop }
        PxChoiceCard { width: 300; title: "Mise en page par IA"; description: "Un modèle de langue local."; tapHandler: page.noop }
        PxChoiceCard { width: 300; title: "Aucune"; tapHandler: page.noop }
    }
    GallerySection {
        caption: "PxChoiceGroup: with and without handler; PxTabSwitcher"
        PxChoiceGroup {
            width: 360
            values: ["compact", "standard", "large"]
            selected: "standard"
            labelOf: (v) => ({ compact: "90 %", standard: "100 %", large: "115 %" })[v]
            changeHandler: page.sink
        }
        PxChoiceGroup {
            width: 360
            values: ["light", "dark", "system"]
            selected: "dark"
            labelOf: (v) => ({ light: "Clair", dark: "Sombre", system: "Système" })[v]
        }
        PxTabSwitcher {
            tabs: ["dictated", "note"]
            selected: "dictated"
            labelOf: (t) => t === "dictated" ? "Dicté" : "Note"
            busyOf: (t) => t === "note"
            selectHandler: page.sink
        }
    }
}
