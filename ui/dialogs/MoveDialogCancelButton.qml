import QtQuick
import Halvo

// The move dialog's "Cancelar" (100 x 32): closes the dialog.
ButtonBase {
    implicitWidth: 100
    implicitHeight: 32
    radius: 6
    idleColor: Theme.hover
    hoverColor: Theme.pressed
    pressedColor: hoverColor
    fade: 120
    PlainText {
        objectName: "move_dialog_cancel_label"
        anchors.centerIn: parent
        text: "Cancelar"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.light
    }
}
