import QtQuick
import Halvo

// The red notice of the login window: the text as plain text, wrapped at word boundaries and
// centred, in a box 16 px taller than the text.
Rectangle {
    id: box
    property string text: ""
    implicitHeight: label.implicitHeight + 16
    radius: 6
    color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, 0x21 / 255)
    border.width: 1
    border.color: Theme.red
    PlainText {
        id: label
        objectName: "error_text"
        x: 8
        y: 8
        width: box.width - 16
        text: box.text
        color: Theme.redLight
        font.pixelSize: 11
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
}
