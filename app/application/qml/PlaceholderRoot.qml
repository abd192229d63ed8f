import QtQuick

Rectangle {
    color: "#f7f7f5"
    Text {
        anchors.centerIn: parent
        text: "Parlavox"
        font.pixelSize: 28
        color: "#1b1b1a"
    }
}
