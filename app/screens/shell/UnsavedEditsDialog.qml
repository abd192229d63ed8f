import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// Before the window closes: edits that could not be saved (and why, when the disk is full,
// and which new takes keep their recordings), another try or closing without them. Closes with "retry" or "close"; dismissed, the window stays.
PxModal {
    id: root
    property PxDialogRoute route: null
    property int count: 0
    property bool diskFull: false
    // Of `count`, the new takes whose recordings are kept for the next start.
    property int keptTakes: 0

    requestedWidth: 480
    // As tall as its text needs, in every language and size.
    requestedHeight: Math.max(220, layout.implicitHeight + 2 * 26)

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 26
        spacing: 0

        PxText {
            Layout.fillWidth: true
            text: Translator.translateKey("closeUnsavedTitle")
            typeToken: "type.panelTitle"
            colorToken: "text.title"
        }
        PxText {
            objectName: "closeUnsavedDescription"
            Layout.topMargin: 10
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            text: {
                // New takes keep their recordings for the next start; other edits would be lost.
                const takes = Math.min(root.keptTakes, root.count)
                const edits = root.count - takes
                const parts = []
                if (edits > 0)
                    parts.push(Translator.translate(root.diskFull ? "closeUnsavedDiskFullDescription"
                                                                  : "closeUnsavedDescription", { "count": edits }))
                if (takes > 0)
                    parts.push(Translator.translate(edits > 0 ? "closeUnsavedTakesAlsoDescription"
                                                    : root.diskFull ? "closeUnsavedTakesDiskFullDescription"
                                                                    : "closeUnsavedTakesDescription",
                                                    { "count": takes }))
                return parts.join(" ")
            }
            typeToken: "type.meta"
            colorToken: "text.secondary"
        }
        RowLayout {
            Layout.topMargin: 16
            Layout.alignment: Qt.AlignRight
            spacing: 8
            PxButton {
                objectName: "closeUnsavedDiscard"
                kind: PxButtonKind.Danger
                label: Translator.translateKey("closeUnsavedDiscard")
                pressHandler: () => root.route.close("close")
            }
            PxButton {
                objectName: "closeUnsavedRetry"
                kind: PxButtonKind.App
                label: Translator.translateKey("commonRetry")
                pressHandler: () => root.route.close("retry")
            }
        }
    }
}
