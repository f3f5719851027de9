import QtQuick
import Halvo

// The move dialog while a move runs: the handler's message, else "Movendo arquivos, aguarde...".
Rectangle {
    property string message: ""

    implicitWidth: Math.max(472, label.implicitWidth + 32)
    implicitHeight: 60
    radius: 8
    color: "#222222"
    border.width: 1
    border.color: "#3b82f6"

    PlainText {
        id: label
        objectName: "move_busy_text"
        x: 16
        y: 16
        width: parent.width - 32
        height: 28
        text: parent.message !== "" ? parent.message : "Movendo arquivos, aguarde..."
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: "#60a5fa"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
