import QtQuick
import Halvo

// The title of a store section: 11 px, weight 900, grey, spaced capitals, one line.
PlainText {
    color: Theme.idle
    font.pixelSize: 11
    font.weight: Font.Black
    font.letterSpacing: 1.5
    maximumLineCount: 1
    verticalAlignment: Text.AlignVCenter
}
