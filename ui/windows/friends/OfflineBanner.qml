import QtQuick
import QtQuick.Layouts
import Halvo

// The card that tells the user the launcher is in offline mode, with "Ficar Online".
Rectangle {
    id: banner
    signal go_online()
    implicitHeight: 52
    radius: 6
    color: Theme.hover
    border.width: 1
    border.color: Theme.borderStrong

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PlainText {
            objectName: "offline_banner_title"
            text: "Você está no Modo Offline"
            font.pixelSize: 11
            font.weight: 800
        }
        PlainText {
            text: "Presença e chat social desconectados"
            font.pixelSize: 9
            color: Theme.idle
        }
    }
    ButtonBase {
        objectName: "offline_banner_button"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        width: 86
        height: 28
        radius: 4
        idleColor: Theme.blueDark
        onClicked: banner.go_online()
        PlainText {
            anchors.centerIn: parent
            text: "Ficar Online"
            font.pixelSize: 11
            font.weight: 700
        }
    }
}
