import QtQuick
import Halvo

// The "PADRÃO" badge (58 x 18) of the default library folder.
Rectangle {
    implicitWidth: 58
    implicitHeight: 18
    radius: 4
    color: "#1d4ed8"
    PlainText {
        objectName: "default_folder_badge_text"
        anchors.centerIn: parent
        text: "PADRÃO"
        font.pixelSize: 10
        font.weight: Font.Bold
        color: "#60a5fa"
    }
}
