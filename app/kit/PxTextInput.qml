import QtQuick
import QtQuick.Layouts
import Parlavox.Kit

// A text field; boxed unless bare. One line when `maximumLines` is 1, else it grows with its
// text (0: without limit) and lays out a bounded part of it at each edit, whatever its length.
// Reports every edit and each submission through its handlers.
Item {
    id: root
    property alias text: blocks.text
    property bool bare: false
    property string hint: ""
    property string typeToken: "type.control"
    property var changeHandler: null
    property var submitHandler: null
    property bool autofocus: false
    property int maximumLines: 1
    property bool error: false
    property Item leading: null
    property Item trailing: null
    // Whether the trailing item shows (its own `visible` reads false while its slot is hidden).
    property bool trailingShown: true
    // Applied, in order, to every edit the user makes (not to text set by the program).
    property list<PxInputFormatter> inputFormatters
    property int capitalization: PxTextCapitalization.None
    readonly property bool focused: edit.activeFocus
    readonly property bool singleLine: maximumLines === 1
    // A single line too long for the field ends in an ellipsis while it is not being edited.
    readonly property bool elided: singleLine && !edit.activeFocus && edit.contentWidth > edit.width
    readonly property real lineHeightPx: Math.max(edit.font.pixelSize, fontInfo.height)

    // A wrapping field takes the width it is given: asking for its natural width would lay its
    // whole text out again, on one line, at every key.
    implicitWidth: !singleLine ? 0 : bare ? edit.implicitWidth : row.implicitWidth + 2 * PxTheme.space["space.10"]
    // An empty field of several lines is as high as its hint, which may take more than one.
    implicitHeight: Math.max(bare ? edit.implicitHeight : row.implicitHeight,
                             !singleLine && hintText.visible ? hintText.implicitHeight : 0)
                    + (bare ? 0 : 2 * PxTheme.space["space.8"])

    function forceInputFocus() { edit.forceActiveFocus() }

    // The text before the latest edit, and whether the field is rewriting an edit itself.
    property string previousText: ""
    property bool reformatting: false

    FontMetrics { id: fontInfo; font: edit.font }
    PxTextBlocks {
        id: blocks
        edit: edit
        splitting: !root.singleLine
    }

    PxShadow {
        visible: !root.bare && (root.focused || root.error)
        anchors.fill: parent
        anchors.margins: -extent
        spread: 3
        radius: 8
        color: PxStyle.withAlpha(PxTheme.color[root.error ? "accent.danger" : "accent.app"], 0.13)
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.bare
        color: PxTheme.color["surface.field"]
        radius: 8
        border.width: 1
        border.color: PxTheme.color[root.error ? "accent.danger" : root.focused ? "accent.app" : "border.field"]
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.bare ? 0 : PxTheme.space["space.10"]
        anchors.rightMargin: anchors.leftMargin
        anchors.topMargin: root.bare ? 0 : PxTheme.space["space.8"]
        anchors.bottomMargin: anchors.topMargin
        spacing: PxTheme.space["space.8"]
        Item {
            visible: root.leading !== null
            implicitWidth: root.leading ? root.leading.implicitWidth : 0
            implicitHeight: root.leading ? root.leading.implicitHeight : 0
            children: root.leading ? [root.leading] : []
        }
        TextEdit {
            id: edit
            Layout.fillWidth: true
            Layout.preferredWidth: root.singleLine ? -1 : 0
            Layout.maximumHeight: root.maximumLines > 1 ? root.maximumLines * root.lineHeightPx : Infinity
            clip: root.maximumLines > 0
            font: PxTheme.font[root.typeToken]
            color: root.elided ? "transparent" : PxTheme.color["text.body"]
            selectionColor: PxStyle.withAlpha(PxTheme.color["accent.app"], 0.25)
            selectedTextColor: PxTheme.color["text.title"]
            wrapMode: root.singleLine ? TextEdit.NoWrap : TextEdit.Wrap
            textFormat: TextEdit.PlainText
            inputMethodHints: PxTextFormatting.inputHints(root.singleLine, root.capitalization)
            focus: root.autofocus
            cursorDelegate: Rectangle {
                width: 1.5
                color: PxTheme.color["accent.app"]
            }
            // A flickable around the field follows its cursor (typing, Ctrl+End, arrows).
            onCursorRectangleChanged: if (activeFocus) PxTextFormatting.reveal(edit, cursorRectangle)
            onTextChanged: {
                if (root.reformatting) return
                const now = blocks.text
                const kept = activeFocus && !inputMethodComposing
                    ? PxTextFormatting.formatEdit(root.previousText, now, root.capitalization, root.inputFormatters)
                    : now
                if (kept !== now) {
                    const cursor = cursorPosition + kept.length - now.length
                    root.reformatting = true
                    blocks.text = kept
                    cursorPosition = Math.max(0, Math.min(cursor, kept.length))
                    root.reformatting = false
                }
                root.previousText = kept
                if (typeof root.changeHandler === "function") root.changeHandler.call(null, kept)
            }
            Keys.onReturnPressed: (event) => {
                if (root.singleLine) {
                    if (typeof root.submitHandler === "function") root.submitHandler.call(null, blocks.text)
                } else {
                    event.accepted = false
                }
            }
            Component.onCompleted: if (root.autofocus) forceActiveFocus()

            Text {
                objectName: "elidedText"
                anchors.fill: parent
                visible: root.elided
                // Laid out only while it shows: a long text costs nothing here.
                text: root.elided ? edit.text : ""
                font: edit.font
                color: PxTheme.color["text.body"]
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            PxText {
                id: hintText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                visible: edit.length === 0 && root.hint !== ""
                text: root.hint
                typeToken: root.typeToken
                // Its lines where the field's own would be.
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1
                colorToken: "text.faint"
                wrapMode: root.singleLine ? Text.NoWrap : Text.Wrap
                elide: Text.ElideRight
            }
        }
        Item {
            visible: root.trailing !== null && root.trailingShown
            implicitWidth: root.trailing ? root.trailing.implicitWidth : 0
            implicitHeight: root.trailing ? root.trailing.implicitHeight : 0
            children: root.trailing ? [root.trailing] : []
        }
    }
}
