import QtQuick
import Halvo

// "REMOVER FOTO" of the edit form, shown while the profile has a photo.
ButtonBase {
    width: 130; height: 36
    radius: 6
    border.width: 1
    border.color: Theme.redA80
    idleColor: "transparent"
    hoverColor: Theme.redA21
    fade: 120
    PlainText {
        objectName: "remove_photo_label"
        anchors.centerIn: parent
        text: "REMOVER FOTO"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        color: Theme.redLight
    }
}
