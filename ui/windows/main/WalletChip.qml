import QtQuick
import Halvo

// The green wallet balance chip of the top bar's profile button.
Rectangle {
    id: chip
    property string text
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 18
    color: Theme.hover
    border.width: 1
    border.color: Theme.alpha(Theme.green, 0.27)
    radius: 3
    PlainText {
        id: label
        objectName: "wallet_text"
        x: 6
        width: chip.width - 12
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        text: chip.text
        color: Theme.green
        font.pixelSize: 10
        font.weight: Font.ExtraBold
        verticalAlignment: Text.AlignVCenter
    }
}
