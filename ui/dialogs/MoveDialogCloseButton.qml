import QtQuick
import Halvo

// The move dialog's "✕" (28 x 28): closes the dialog.
ButtonBase {
    implicitWidth: 28
    implicitHeight: 28
    radius: 6
    idleColor: "#1b1b1b"
    hoverColor: "#2b2b2b"
    pressedColor: hoverColor
    PlainText {
        objectName: "move_dialog_close_label"
        anchors.centerIn: parent
        text: "✕"
        font.pixelSize: 13
        color: "#a3a3a3"
    }
}
