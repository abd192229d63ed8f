pragma ComponentBehavior: Bound
import QtQuick

// The cards of a model list, 10 apart, stretched to the width; each card follows its model
// in place (rows change, delegates stay).
ListView {
    id: root
    // A ModelCardList.
    required property var cards

    implicitHeight: contentHeight
    interactive: false
    spacing: 10
    model: root.cards
    delegate: ModelCard {
        required property int index
        width: root.width
        onActionRequested: (action) => root.cards.runAction(index, action)
        onTapped: root.cards.tap(index)
    }
}
