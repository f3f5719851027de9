import QtQuick
import Halvo

// The move dialog's list without destinations (472 x 60).
Rectangle {
    implicitWidth: 472
    implicitHeight: 60
    radius: 8
    color: "#1b1b1b"
    PlainText {
        objectName: "move_destination_empty_text"
        anchors.centerIn: parent
        text: "Nenhuma outra pasta de biblioteca configurada."
        font.pixelSize: 12
        color: "#a3a3a3"
    }
}
