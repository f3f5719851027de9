import QtQuick
import Halvo

// The move dialog's "Cancelar" (100 x 32): closes the dialog.
ButtonBase {
    implicitWidth: 100
    implicitHeight: 32
    radius: 6
    idleColor: "#1b1b1b"
    hoverColor: "#2b2b2b"
    pressedColor: hoverColor
    fade: 120
    PlainText {
        objectName: "move_dialog_cancel_label"
        anchors.centerIn: parent
        text: "Cancelar"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: "#d9d9d9"
    }
}
