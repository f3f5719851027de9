import QtQuick
import Halvo

// The user's initial, centred in the top bar's 18 x 18 avatar frame.
PlainText {
    color: Theme.white
    font.pixelSize: 10
    font.weight: Font.ExtraBold
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    x: (18 - width) / 2
    y: (18 - height) / 2
}
