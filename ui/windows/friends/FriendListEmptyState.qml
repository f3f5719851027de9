import QtQuick
import Halvo

// The empty friend list: an icon, "Nenhum amigo encontrado" and how to add friends. 120 high.
Item {
    implicitHeight: 120
    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 6
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28; height: 28
            svg: Icons.friends
            color: Theme.muted
        }
        PlainText {
            objectName: "empty_state_title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Nenhum amigo encontrado"
            font.pixelSize: 12
            font.weight: 700
            color: Theme.muted
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Compartilhe seu código para adicionar amigos."
            font.pixelSize: 10
            color: Theme.muted
        }
    }
}
