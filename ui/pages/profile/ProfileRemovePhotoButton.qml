import QtQuick
import Halvo

// "REMOVER FOTO" of the edit form, shown while the profile has a photo.
ButtonBase {
    width: 130; height: 36
    radius: 6
    border.width: 1
    border.color: "#80ef4444"
    idleColor: "transparent"
    hoverColor: "#21ef4444"
    fade: 120
    PlainText {
        objectName: "remove_photo_label"
        anchors.centerIn: parent
        text: "REMOVER FOTO"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        color: "#f87171"
    }
}
