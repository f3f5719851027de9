import QtQuick
import Halvo

// The red notice of the login window: the text as plain text, wrapped at word boundaries and
// centred, in a box 16 px taller than the text.
Rectangle {
    id: box
    property string text: ""
    implicitHeight: label.implicitHeight + 16
    radius: 6
    color: Theme.redA21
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
