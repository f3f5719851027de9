import QtQuick
import Halvo

// The move dialog's "✕" (28 x 28): closes the dialog.
ButtonBase {
    implicitWidth: 28
    implicitHeight: 28
    radius: 6
    idleColor: Theme.hover
    hoverColor: Theme.pressed
    pressedColor: hoverColor
    PlainText {
        objectName: "move_dialog_close_label"
        anchors.centerIn: parent
        text: "✕"
        font.pixelSize: 13
        color: Theme.idle
    }
}
