import QtQuick
import Halvo

// The selected game's name as the page's heading while the game has no art banner; it wraps
// at the width of the main column.
PlainText {
    objectName: "library_game_title"
    color: "#FFFFFF"
    font.pixelSize: 36
    font.weight: 900
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
}
