import QtQuick
import Halvo

// The strip that says the last message was not delivered, and why, 24 high; a text too long for
// one line ends in an ellipsis.
Rectangle {
    id: strip
    property string text: ""
    implicitHeight: 24
    color: Theme.bar
    PlainText {
        objectName: "send_error_text"
        x: 16
        width: strip.width - 32
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: strip.text
        elide: Text.ElideRight
        font.pixelSize: 11
        color: Theme.redLight
    }
}
