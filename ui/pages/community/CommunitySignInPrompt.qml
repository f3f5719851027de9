import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's card for a signed-out player: "ENTRAR" opens the account dialog.
CommunityCard {
    id: prompt
    signal sign_in()

    title: "ENTRE PARA PARTICIPAR"
    min_content_width: description.implicitWidth + 12 + enter.implicitWidth

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(30, description.implicitHeight)
        PlainText {
            id: description
            objectName: "community_sign_in_description"
            width: parent.width - 12 - enter.width
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: "Faça login para ver seus amigos, visitar perfis e comentar."
            color: "#d9d9d9"
            font.pixelSize: 12
        }
        CommunityButton {
            id: enter
            objectName: "community_sign_in_button"
            x: parent.width - width
            y: 0
            width: implicitWidth
            height: 30
            primary: true
            label: "ENTRAR"
            onClicked: prompt.sign_in()
        }
    }
}
