import QtQuick
import Halvo

// The strip that says the friend is typing, 24 high.
Rectangle {
    id: strip
    property string friend_name: ""
    implicitHeight: 24
    color: Theme.bar
    PlainText {
        objectName: "typing_text"
        x: 16
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: "• " + strip.friend_name + " está digitando..."
        font.pixelSize: 11
        font.italic: true
        color: Theme.blueLight
    }
}
