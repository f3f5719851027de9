import QtQuick
import Halvo

// A square tile with a user's initial letter in its centre: the profile header's avatar and the
// author of a comment.
Rectangle {
    id: tile
    property int side: 28
    property string letter
    property int letter_size: 11
    // The letter's object name (tests and the accessible tree find it by it).
    property string letter_name
    color: Theme.line
    PlainText {
        objectName: tile.letter_name
        x: (tile.side - width) / 2
        y: (tile.side - height) / 2
        text: tile.letter
        font.pixelSize: tile.letter_size
        font.weight: 800
        color: Theme.white
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
